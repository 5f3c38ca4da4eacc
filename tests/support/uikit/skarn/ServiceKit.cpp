/*
 * Makes templates for the notification dot and the timer, and turns a template into a live object.
 * Plain settings travel in the component value given to Root, while references to child components
 * are filled in by a With step, once there are built children to point at. A test can pass either
 * template to BuildInactive, adjust the result and then activate it.
 */
#include "tests/support/uikit/skarn/ServiceKit.h"

#include "game/services/NotificationItem.h"
#include "game/services/Timer.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Graphic.h"

namespace skarnkit {

uikit::Tpl NotificationDotTpl(const std::string& id, bool showNum) {
    skarn::NotificationItem item;
    // The id and the number flag are set before the item goes to Root, so the With step needs no
    // captures.
    item.curNotificationID = id;
    item.ShowNum = showNum;
    uikit::Tpl t("NotificationDot");
    t.Root(item).Child("Dot", eng::Image{}).Child("Dot/Count", eng::Text{});
    t.With([](eng::SceneObject& root) {
        auto* it = root.GetComponent<skarn::NotificationItem>();
        it->dotImg = uikit::Tpl::Ensure(root, "Dot")->GetComponent<eng::Image>();
        it->notificationCountTxt = uikit::Tpl::Ensure(root, "Dot/Count")->GetComponent<eng::Text>();
    });
    return t;
}

uikit::Tpl TimerTpl() {
    uikit::Tpl t("TimerText");
    t.Root(skarn::Timer{}).Child("Time", eng::Text{}).Child("Pointer", eng::Animator{});
    t.With([](eng::SceneObject& root) {
        auto* timer = root.GetComponent<skarn::Timer>();
        timer->timeText = uikit::Tpl::Ensure(root, "Time")->GetComponent<eng::Text>();
        timer->pointerAnim = uikit::Tpl::Ensure(root, "Pointer")->GetComponent<eng::Animator>();
    });
    return t;
}

eng::SceneObject* BuildInactive(const uikit::Tpl& tpl) {
    eng::SceneObject* root = eng::SceneObject::Create(tpl.name());
    // Must come before the builder runs: components added to an active object could be enabled
    // before their references, such as dotImg, are set.
    root->SetActive(false);
    tpl.Builder()(*root);
    return root;
}

} // namespace skarnkit
