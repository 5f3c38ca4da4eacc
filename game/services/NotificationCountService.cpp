/*
 * Writes counts and links into the NotificationModel, then reads the totals back and hands them to
 * the listeners filed in listenerDict. The model is updated and the ancestor ids are copied before
 * the first listener runs, so listeners see finished totals. As a listener may register,
 * unregister or free the service from inside a call, entries are shared, lists are copied before
 * they are walked, and a weak handle to the service is tested between calls. The `removed` flag of
 * an entry carries an unregistration into copies already being walked.
 */
#include "game/services/NotificationCountService.h"

#include <algorithm>
#include <exception>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/log/Logger.h"
#include "game/services/NotificationModel.h"

namespace skarn {

namespace {

using orn::Logger;

// Catching here lets a loop go on to its next listener and keeps a listener's exception away from
// whoever changed the count. The id serves only the log line.
template <typename F> void Contained(const std::string& id, F&& call) {
    try {
        call();
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "notification listener failed:{0}", id);
    } catch (...) {
        Logger::LogError("notification listener failed:{0}", id);
    }
}

} // namespace

NotificationModel* NotificationCountService::Model() const {
    // The cached pointer spares the lookup by name and the cast. While it is null the lookup runs
    // again, so a model registered later is still found.
    if (NotificationModel* m = model_.Get()) return m;
    orn::App* app = orn::App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
    auto* m = dynamic_cast<NotificationModel*>(app->GetGameMgr()->GetModel("NotificationModel"));
    model_ = m;
    return m;
}

void NotificationCountService::SetNotificationCount(std::string_view id, std::int32_t value) {
    if (id.empty()) return;
    NotificationModel* m = Model();
    if (m == nullptr) {
        Logger::LogWarning("no notification model:{0}", id);
        return;
    }
    m->SetNotificationCount(id, value);
    // Nobody to tell (and no listener can join meanwhile, as no outside code runs).
    if (listenerDict.empty()) return;
    // Copied because `id` may view a string that a listener changes, such as an item's own id. The
    // ancestors are collected now for a like reason: a listener may add links during the walk.
    const std::string key(id);
    const std::vector<std::string> ancestors = m->GetParentsRecursively(id);
    if (!EmitNotificationCountEvent(key)) return;
    for (const std::string& p : ancestors)
        if (!EmitNotificationCountEvent(p)) return;
}

void NotificationCountService::SetParent(std::string_view id, std::string_view parentID) {
    if (id.empty() || parentID.empty()) return;
    NotificationModel* m = Model();
    if (m == nullptr) {
        Logger::LogWarning("no notification model:{0}", id);
        return;
    }
    // Linking leaves the child's own total alone, so only its ancestors are told. The model also
    // returns true for a link that already exists, so repeating one notifies them again.
    if (!m->SetParent(id, parentID) || listenerDict.empty()) return;
    const std::vector<std::string> ancestors = m->GetParentsRecursively(id);
    for (const std::string& p : ancestors)
        if (!EmitNotificationCountEvent(p)) return;
}

std::int32_t NotificationCountService::GetNotificationCount(std::string_view id) const {
    NotificationModel* m = Model();
    if (m == nullptr) {
        // With a model present, the model logs this warning itself; this branch covers the case
        // without one.
        if (id.empty()) Logger::LogWarning("Notification id is empty. return 0 by default.");
        return 0;
    }
    return m->GetNotificationCount(id);
}

void NotificationCountService::RegisterListener(std::string_view id, INotificationCount* listener) {
    if (listener == nullptr || id.empty()) return;
    auto e = std::make_shared<Entry>();
    e->listener = listener;
    // The cross-cast finds the eng::Tracked side of a listener that has one. For others just the
    // raw pointer is kept, so they must unregister before they are freed.
    if (auto* t = dynamic_cast<eng::Tracked*>(listener)) {
        e->owner = t;
        e->tracked = true;
    }
    auto it = listenerDict.find(id);
    if (it == listenerDict.end()) it = listenerDict.emplace(std::string(id), std::vector<EntryPtr>()).first;
    // Filed before the first value is delivered, so a listener that unregisters inside
    // InitNotificationValue finds its entry.
    it->second.push_back(e);
    const std::string key(id);
    const std::int32_t value = GetNotificationCount(id);
    Contained(key, [&] { listener->InitNotificationValue(key, value); });
}

void NotificationCountService::UnregisterListener(std::string_view id, INotificationCount* listener) {
    if (listener == nullptr || id.empty()) return;
    auto it = listenerDict.find(id);
    if (it == listenerDict.end()) return;
    auto& list = it->second;
    // Takes the first match only: a listener registered twice needs two calls. The flag is set
    // before the erase, which invalidates `pos`.
    auto pos = std::find_if(list.begin(), list.end(), [&](const EntryPtr& e) { return e->listener == listener; });
    if (pos == list.end()) return;
    (*pos)->removed = true;
    // An emptied list keeps its key, which is why EmitNotificationCountEvent also tests for an
    // empty list.
    list.erase(pos);
}

std::size_t NotificationCountService::ListenerCount(std::string_view id) const {
    auto it = listenerDict.find(id);
    return it == listenerDict.end() ? 0 : it->second.size();
}

bool NotificationCountService::Alive(const std::string& id, const EntryPtr& e) {
    if (!e->tracked || e->owner.Get() != nullptr) return true;
    Logger::LogWarning("notification listener is gone:{0}", id);
    e->removed = true;
    // The list is looked up afresh, since earlier listeners may have changed the map. `e` belongs
    // to the caller's snapshot and survives the erase.
    if (auto it = listenerDict.find(id); it != listenerDict.end()) std::erase(it->second, e);
    return false;
}

bool NotificationCountService::EmitNotificationCountEvent(const std::string& id) {
    auto it = listenerDict.find(id);
    if (it == listenerDict.end() || it->second.empty()) return true;
    // Read once, so the whole walk passes on the same value even if a listener sets another.
    const std::int32_t value = GetNotificationCount(id);
    const std::vector<EntryPtr> snapshot = it->second;
    eng::Weak<NotificationCountService> self(this);
    for (const EntryPtr& e : snapshot) {
        // A listener may remove this service; nothing of it is touched afterwards.
        if (self.Get() == nullptr) return false;
        if (e->removed || !Alive(id, e)) continue;
        Contained(id, [&] { e->listener->OnNotificationCountChanged(id, value); });
    }
    return self.Get() != nullptr;
}

void NotificationCountService::OnDestroy() {
    std::vector<std::pair<std::string, EntryPtr>> all;
    for (const auto& [id, list] : listenerDict)
        for (const EntryPtr& e : list) all.emplace_back(id, e);
    // Emptied before the first call: a listener that unregisters during shutdown finds nothing to
    // erase, and the loop below works on the local copy alone.
    listenerDict.clear();
    for (const auto& item : all) {
        const EntryPtr& e = item.second;
        // An earlier shutdown call may have destroyed this listener, so its owner is tested just
        // before its turn.
        if (e->removed || (e->tracked && e->owner.Get() == nullptr)) continue;
        e->removed = true;
        Contained(item.first, [&] { e->listener->OnServiceShutDown(); });
    }
}

} // namespace skarn
