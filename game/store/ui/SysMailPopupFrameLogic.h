#pragma once
// The system-mail popup "ui_sys_mail_popup" (layer "ui_popup", destroyed on close): title, banner, body, the
// link button and the attachments with their claim button. It keeps the mail it was opened with.
// - Filled one frame after its transition in begins; every showing posts "/sysmail/read", read or not.
// - The banner keeps its picture's aspect at the laid-out width; a failed load changes nothing.
// - The link opens only http and https addresses through the platform; anything else is refused with
//   "mail link refused:" and the scheme.
// - A claim that succeeds disables the button and presents every attachment from the button's point.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/scene/Object.h"
#include "protocol/item_store.pb.h"

namespace eng {
class Button;
class SceneObject;
} // namespace eng

namespace skarn {

class Redeemers;

class SysMailPopupFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_sys_mail_popup";
    static constexpr const char* LAYER = "ui_popup";
    static constexpr std::size_t MAX_ICONS = 3;

    explicit SysMailPopupFrameLogic(proto::SysMail mail);
    ~SysMailPopupFrameLogic() override;

    static void Open(const proto::SysMail& mail);
    static void Close();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnDestroy() override;

    const proto::SysMail& Data() const { return data_; }
    void SetData(proto::SysMail mail) { data_ = std::move(mail); }
    // Whether `url` may reach the platform's opener: http and https only.
    static bool IsOpenableLink(const std::string& url);

private:
    void UpdateUI();
    void OpenLink();
    void ClaimMail();
    void Unbind();

    proto::SysMail data_;
    eng::Weak<eng::SceneObject> root_;
    eng::Weak<eng::Button> close_, link_, claim_;
    std::unique_ptr<Redeemers> icons_;
    orn::CoroutineMgr::TimeoutHandle fill_;
};

} // namespace skarn
