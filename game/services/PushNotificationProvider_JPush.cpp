/*
 * Passes tags, alias and local reminders to the SDK binding, which is asked for again on every
 * call instead of being held. The setters store the value in the base class before sending it, so
 * the base getters return what was last sent. Adding and removing a reminder hash the same text
 * id, and that is how a removal names the reminder added earlier.
 */
#include "game/services/PushNotificationProvider_JPush.h"

#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "game/config/AppDef.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/sdk/PushNotifications.h"

namespace skarn {

namespace {
eng::sdk::PushNotifications& Binding() {
    return eng::sdk::PushNotifications::Current();
}
} // namespace

std::string PushNotificationProvider_JPush::JoinTags(const std::vector<std::string>& tags) {
    std::string out;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        if (i > 0) out += ',';
        out += tags[i];
    }
    return out;
}

void PushNotificationProvider_JPush::SetTags(std::vector<std::string> value) {
    tags = std::move(value);
    Binding().SetTags(JoinTags(tags));
}

void PushNotificationProvider_JPush::SetAlias(std::string value) {
    alias = std::move(value);
    Binding().SetAlias(alias);
}

void PushNotificationProvider_JPush::OnStart() {
    orn::Logger::LogMsg("start jpush for android");
    const std::string path = std::string("/") + OBJECT_NAME;
    // The callback component is added only on creation, so a repeated start does not leave two
    // receivers on the object.
    eng::SceneObject* obj = eng::SceneObject::Find(path);
    if (obj == nullptr) {
        obj = eng::SceneObject::Create(OBJECT_NAME);
        obj->AddComponent<eng::sdk::PushNotificationsCallback>();
        obj->KeepAcrossSceneLoads();
    }
    Binding().SetDebug(AppDef::IsDebug);
    // Init comes last: it is given the name of the object prepared above.
    Binding().Init(obj->name(), "");
}

void PushNotificationProvider_JPush::AddLocalNotification(const std::string& id, const std::string& content,
                                                          std::int32_t delay) {
    Binding().AddLocalNotification(0, content, "", orn::SysUtil::StringToHash(id), delay, {});
}

void PushNotificationProvider_JPush::RemoveLocalNotification(const std::string& id) {
    Binding().RemoveLocalNotification(orn::SysUtil::StringToHash(id));
}

void PushNotificationProvider_JPush::ClearLocalNotifications() {
    Binding().ClearLocalNotifications();
}

} // namespace skarn
