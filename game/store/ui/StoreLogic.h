#pragma once
// The logic of the store screen "ui_store": on each showing it refreshes "redeemer", "store" and
// "store_goods" one after the other, then builds one page per enabled configured page side by side in the
// strip "Content", with a tab per page in "Bottom". Tabs and horizontal swipes select pages; the strip
// follows the finger inside [1 %, 50 %] of its width and snaps with a quarter-second eased slide.
// - Other screens ask for a page by link name (SelectWhenReady); the link is used by the next Select().
// - A refresh that has not answered after 35 s ends in the error text, as a failed one does.
// - Leaving the screen saves the seen hash, clears the store's red dot and destroys pages and tabs.
// - Server-supplied asset names go through the image widgets (OrnImage), never as paths of their own.
// Main thread only; the frame is only deactivated on close, so one logic serves every visit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/core/events/HandlerSet.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Animator;
class RectTransform;
class SceneObject;
class TweenPosition;
} // namespace eng
namespace orn {
struct InputAction;
class Event;
} // namespace orn
namespace proto {
class StoreConfItem;
class StoreConfPage;
class StoreGoods;
} // namespace proto

namespace skarn {

class StoreLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* RES_ID = "ui_store";
    static constexpr const char* LAYER = "ui_panel";
    static constexpr const char* METADATA_INVALID_EVENT = "store_metadata_invalid";
    static constexpr const char* REFRESH_ORDER[] = {"redeemer", "store", "store_goods"};
    static constexpr int PAGE_WIDTH = 1920;
    static constexpr int MAX_REGULAR_ITEMS = 4;
    static constexpr float TWEEN_SECONDS = 0.25f;
    // The metadata request's time-out plus 5 s.
    static constexpr int REFRESH_GIVE_UP_MS = 35000;

    // Refreshes one metadata blob and answers its error code (0: refreshed) once, or never.
    using Refresher = std::function<void(const std::string& name, std::function<void(int err)> done)>;

    // Without a refresher, MetadataService refreshes without blocking the screen.
    explicit StoreLogic(Refresher refresher = {});
    // The logic of the live "ui_store" frame, or null.
    static StoreLogic* Live();
    ~StoreLogic() override;

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionOutBegin() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;

    // The page named by the stored link (which is then cleared), else the first page (the link stays).
    void Select();
    // Clamped to the built pages.
    void Select(int index);
    void SelectWhenReady(std::string link) { link_ = std::move(link); }
    // Parks the strip one page width to the right until the next Select.
    void ResetPosition();
    void CaptureInputAction(const std::shared_ptr<orn::InputAction>& action);

    // Page builders: the new page (not yet placed in the strip), or null when it has nothing to show.
    eng::SceneObject* BuildBundlePage(const proto::StoreConfPage& page);
    eng::SceneObject* BuildRegularPage(const proto::StoreConfPage& page);
    eng::SceneObject* BuildSinglePage(const proto::StoreConfPage& page);
    static void SetPrice(eng::SceneObject* priceRoot, const proto::StoreConfItem& item);
    static void SetPriceButtonTextIcon(eng::SceneObject* node, const std::string& text,
                                       const std::string& icon);

    int SelectedIndex() const { return selectedIndex_; }
    int PageCount() const { return pageCount_; }
    // The built pages' names, in strip order.
    const std::vector<std::string>& PageNames() const { return pageNames_; }
    float DragX() const { return dragX_; }
    const std::string& Link() const { return link_; }
    const std::map<std::string, int>& Links() const { return links_; }
    // The strip's anchored x that centres the selected page.
    float GetX() const;

private:
    enum class Buy { Direct, Confirmed };
    void RegisterHandlers();
    void UnregisterHandlers();
    void CacheReferences();
    void RefreshMetadata();
    void RefreshStep(std::size_t step, std::uint64_t generation);
    void RefreshFailed();
    void OpenRefreshMetadataDialog(const orn::Event& e);
    void ClearUI();
    void BuildUI();
    void BuildBottom(const proto::StoreConfPage& page, int index);
    void UpdateBottom();
    void Tween();
    float StripWidth() const;
    void SetStripX(float x);
    eng::SceneObject* CopyTemplate(const eng::Weak<eng::SceneObject>& tpl);
    // The first item's good when the page can show it (bundle and single pages).
    const proto::StoreGoods* LeadGood(const proto::StoreConfPage& page) const;
    void CommonCell(eng::SceneObject* contentRoot, eng::SceneObject* button, eng::SceneObject* priceRoot,
                    const proto::StoreConfItem& item, const proto::StoreGoods& good, Buy buy);
    // A bundle or single page: the copy with its lead item's common parts; `items` null when none.
    eng::SceneObject* BuildLargePage(const proto::StoreConfPage& page, const eng::Weak<eng::SceneObject>& tpl,
                                     const proto::StoreGoods*& good, eng::SceneObject*& items);

    Refresher refresher_;
    eng::Weak<eng::RectTransform> rt_;
    eng::Weak<eng::TweenPosition> tween_;
    eng::Weak<eng::SceneObject> pageBundle_, pageRegular_, pageSingle_;
    eng::Weak<eng::SceneObject> bottom_;
    eng::Weak<eng::Animator> bottomAnim_;
    eng::Weak<eng::SceneObject> bottomBtn_;
    eng::Weak<eng::SceneObject> loading_;
    eng::Weak<eng::SceneObject> loadMetadataErrText_;
    std::vector<eng::Weak<eng::SceneObject>> tabs_;

    int selectedIndex_ = 0;
    float dragX_ = 0.0f;
    int pageCount_ = 0;
    std::vector<std::string> pageNames_;
    std::map<std::string, int> links_;
    std::string link_;
    orn::HandlerSet isHandlerRegistered_;
    std::uint64_t captureToken_ = 0;
    std::uint64_t refreshGeneration_ = 0;
    orn::CoroutineMgr::TimeoutHandle giveUp_;
    orn::CoroutineMgr::TimeoutHandle selectNextFrame_;
};

} // namespace skarn
