#pragma once
// Changes the red-dot counters of the registered NotificationModel and tells their listeners.
// - Main thread only; notifications are synchronous, inside the call that changed a value or a link.
// - A change notifies the listeners of the id (for a set), then those of every ancestor in the order of
//   NotificationModel::GetParentsRecursively, each list in registration order (a listener registered twice
//   is called twice).
// - Every call to a listener is contained. A list is walked over a snapshot: a listener removed during the
//   walk is not called after its removal; one added during the walk waits for the next change.
// - A listener that is an eng::Tracked is held weakly: once it is gone it is skipped and dropped with the
//   warning "notification listener is gone:<id>".
// - OnDestroy tells every listener OnServiceShutDown and forgets them all.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/services/INotificationCount.h"
#include "game/services/StringHash.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

class NotificationModel;

class NotificationCountService : public orn::Service {
public:
    std::string ID() const override { return "NotificationCountService"; }
    void OnDestroy() override;

    void SetNotificationCount(std::string_view id, std::int32_t value);
    void SetParent(std::string_view id, std::string_view parentID);
    // The shown value; 0 without a model or a node.
    std::int32_t GetNotificationCount(std::string_view id) const;
    void RegisterListener(std::string_view id, INotificationCount* listener);
    void UnregisterListener(std::string_view id, INotificationCount* listener);
    // Registrations of the id (for tests and diagnostics).
    std::size_t ListenerCount(std::string_view id) const;

private:
    struct Entry {
        INotificationCount* listener = nullptr;
        eng::Weak<eng::Tracked> owner; // set when the listener is tracked
        bool tracked = false;
        bool removed = false;
    };
    using EntryPtr = std::shared_ptr<Entry>;

    NotificationModel* Model() const;
    // False when a listener freed this service (the caller must stop touching it).
    bool EmitNotificationCountEvent(const std::string& id);
    // False (and the entry dropped) when a tracked listener is gone.
    bool Alive(const std::string& id, const EntryPtr& e);

    std::unordered_map<std::string, std::vector<EntryPtr>, StringHash, std::equal_to<>> listenerDict;
};

} // namespace skarn
