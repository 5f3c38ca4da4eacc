#pragma once
// The red dot of one counter: shows `dotImg` exactly when the counter's shown value is above 0, and the
// number in `notificationCountTxt` (99 and "+" above MaxNum) when ShowNum is set and the value is at least 1.
// - Main thread only. Registers in OnCreate when its id is set and the service exists (else the warning
//   "no notification service"), unregisters in OnDestroy; OnServiceShutDown empties the id.
// - A call for another id logs "wrong notification callback NotificationID : <id>, id: <other>" and is
//   ignored; a call reaching an item whose object is being destroyed unregisters it with a warning.
#include <cstdint>
#include <string>

#include "game/services/INotificationCount.h"
#include "platform/engine/scene/Component.h"

namespace eng {
class Image;
class Text;
} // namespace eng

namespace skarn {

class NotificationItem : public eng::Behaviour, public INotificationCount {
public:
    static constexpr std::int32_t MaxNum = 99;

    void OnCreate() override;
    void OnDestroy() override;
    void VisitRefs(eng::RefVisitor& v) override { v(dotImg, notificationCountTxt); }

    const std::string& NotificationID() const { return curNotificationID; }
    void SetNotificationID(const std::string& id);

    void InitNotificationValue(const std::string& id, std::int32_t value) override;
    void OnNotificationCountChanged(const std::string& id, std::int32_t value) override;
    void OnServiceShutDown() override { curNotificationID.clear(); }

    eng::Ref<eng::Image> dotImg;
    eng::Ref<eng::Text> notificationCountTxt;
    // May be set on the template; read through NotificationID.
    std::string curNotificationID;
    bool ShowNum = true;

private:
    void UpdateData(const std::string& id, std::int32_t value);
    void Register();
    void Unregister();
};

} // namespace skarn
