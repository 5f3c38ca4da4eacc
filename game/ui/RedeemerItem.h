#pragma once
// Reward widgets: RedeemerItem shows one redeemer as its small icon with the quantity beside it; Redeemers
// fills a container with one item per redeemer of a list.
// - The item asset "RedeemerItem.prefab" is loaded once and shared: the service "RedeemerItemAssetCache",
//   registered by the first Redeemers::SetData, holds its one reference and releases it when the game
//   manager shuts down. Requests made while it loads wait for that one load; a failed load leaves every
//   waiting container as it was, and the next SetData tries again.
// - An id unknown to the table shows the default icon and the quantity.
// Main thread only.
#include <functional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/data/RedeemerData.h"
#include "platform/engine/scene/Component.h"
#include "platform/engine/ui/Selectable.h"

namespace orn {
class IAssetHandle;
}

namespace orn {
class OrnImage;
}
namespace eng {
class Text;
class Transform;
} // namespace eng

namespace skarn {

class RedeemerItem : public eng::Behaviour {
public:
    static constexpr const char* RedeemerItemPath = "RedeemerItem.prefab";
    using ClickFn = std::function<void(const RedeemerDataPtr&)>;

    void SetRedeemer(const proto::Redeemer* data, ClickFn overrideClick);
    void SetRedeemerData(RedeemerDataPtr data, ClickFn overrideClick);

    eng::Ref<eng::Button> redeemerBtn;
    eng::Ref<orn::OrnImage> redeemerImg;
    eng::Ref<eng::SceneObject> rightObj;
    eng::Ref<eng::Text> rightText;
    eng::Ref<eng::SceneObject> bottomObj;
    eng::Ref<eng::Text> bottomText;

    RedeemerDataPtr curData;
    redeemers::Ptr curRedeemerConfig;
    ClickFn overrideClickMethod;

    void Start() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override {
        v(redeemerBtn, redeemerImg, rightObj, rightText, bottomObj, bottomText);
    }

private:
    void Refresh();
    void OnClick();
    bool hooked_ = false;
    eng::ListenerId clickId_{};
    eng::Weak<eng::Button> hookedBtn_;
};

// Holds the shared item asset for the game manager's life.
class RedeemerItemAssetCache : public orn::Service {
public:
    using Ready = std::function<void(orn::IAssetHandle* handle)>;
    std::string ID() const override { return "RedeemerItemAssetCache"; }
    void OnDestroy() override;

    orn::IAssetHandle* Handle() const { return handle_; }
    // Calls `ready` once the asset is loaded (at once when it is), or with null when the load fails.
    void Request(Ready ready);
    // The game manager's cache, registered on first use (null without an application).
    static RedeemerItemAssetCache* Get();

private:
    void OnLoaded(orn::IAssetHandle* handle);
    orn::IAssetHandle* handle_ = nullptr; // one reference while set
    std::vector<Ready> waiting_;
    bool loading_ = false;
};

class Redeemers : public eng::Tracked {
public:
    explicit Redeemers(eng::Transform* container) : container_(container) {}

    void SetData(RedeemerDataList list);
    void SetData(const ProtoRedeemerList* list) { SetData(RedeemerDataHelper::ParseRedeemerDataList(list)); }
    const RedeemerDataList& list() const { return list_; }

private:
    void Rebuild(orn::IAssetHandle* handle);
    eng::Weak<eng::Transform> container_;
    RedeemerDataList list_;
};

} // namespace skarn
