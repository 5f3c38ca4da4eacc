/*
 * Keeps one registration with the counter service in step with curNotificationID and turns the
 * values received into the dot's visibility and the number's text. Registering delivers the
 * current value at once through InitNotificationValue, later changes arrive through
 * OnNotificationCountChanged, and both end in UpdateData. The id is also the key for
 * unregistering, so Unregister has to run while the old id is still in place.
 */
#include "game/services/NotificationItem.h"

#include "framework/core/log/Logger.h"
#include "game/services/ServiceHelper.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"

namespace skarn {

void NotificationItem::OnCreate() {
    if (!curNotificationID.empty()) Register();
}

void NotificationItem::OnDestroy() {
    Unregister();
}

void NotificationItem::Register() {
    if (curNotificationID.empty()) return;
    NotificationCountService* svc = ServiceHelper::notificationCountService();
    if (svc == nullptr) {
        orn::Logger::LogWarning("no notification service");
        return;
    }
    svc->RegisterListener(curNotificationID, this);
}

void NotificationItem::Unregister() {
    if (curNotificationID.empty()) return;
    if (NotificationCountService* svc = ServiceHelper::notificationCountService())
        svc->UnregisterListener(curNotificationID, this);
}

void NotificationItem::SetNotificationID(const std::string& id) {
    Unregister();
    curNotificationID = id;
    Register();
}

void NotificationItem::InitNotificationValue(const std::string& id, std::int32_t value) {
    UpdateData(id, value);
}

void NotificationItem::OnNotificationCountChanged(const std::string& id, std::int32_t value) {
    eng::SceneObject* so = sceneObject();
    if (so == nullptr || so->IsDestroyPending() || IsDestroyPending()) {
        orn::Logger::LogWarning("notification item is destroyed:{0}", id);
        // Unregister needs the id, so it is cleared afterwards; a later OnDestroy then finds it
        // empty and does nothing.
        Unregister();
        curNotificationID.clear();
        return;
    }
    UpdateData(id, value);
}

void NotificationItem::UpdateData(const std::string& id, std::int32_t value) {
    if (id != curNotificationID) {
        orn::Logger::LogWarning("wrong notification callback NotificationID : {0}, id: {1}", curNotificationID, id);
        return;
    }
    if (eng::Image* dot = dotImg.Get()) dot->sceneObject()->SetActive(value > 0);
    if (eng::Text* txt = notificationCountTxt.Get()) {
        // The text is written even when it stays hidden: 0 sets "0" on an inactive object, 99
        // shows as "99" and 100 as "99+".
        txt->SetText(value > MaxNum ? std::to_string(MaxNum) + "+" : std::to_string(value));
        txt->sceneObject()->SetActive(value >= 1 && ShowNum);
    }
}

} // namespace skarn
