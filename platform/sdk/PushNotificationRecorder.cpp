/*
 * Turns each push call into a log entry stamped with the current frame, and applies the add,
 * remove and clear calls to a list of scheduled notifications. The log and the list share one lock
 * and are otherwise independent: emptying the log leaves the list alone. No timer runs here, so an
 * entry stays listed after its delay has passed, until it is replaced, removed or cleared.
 */
#include "platform/sdk/PushNotificationRecorder.h"

#include <algorithm>
#include <utility>

#include "platform/engine/host/Host.h"

namespace eng::sdk {

namespace {

std::int64_t Frame() {
    Host* host = Host::CurrentOrNull();
    // -1 can't be confused with a real frame 0.
    return host ? host->FrameCount() : -1;
}

// Runs before lock_ is taken, so the host is never queried while readers are blocked. Fields a
// method doesn't set keep their defaults.
PushNotificationCall Make(const char* method) {
    PushNotificationCall c;
    c.frame = Frame();
    c.method = method;
    return c;
}

} // namespace

void PushNotificationRecorder::Record(PushNotificationCall call) {
    std::lock_guard g(lock_);
    calls_.push_back(std::move(call));
}

void PushNotificationRecorder::Init(std::string_view objectName, std::string_view callbackName) {
    auto c = Make("Init");
    c.text = objectName;
    c.text2 = callbackName;
    Record(std::move(c));
}

void PushNotificationRecorder::SetDebug(bool enable) {
    auto c = Make("SetDebug");
    c.flag = enable;
    Record(std::move(c));
}

// The tags are kept as one unsplit string, and a later call adds another entry instead of
// replacing this one.
void PushNotificationRecorder::SetTags(std::string_view tags) {
    auto c = Make("SetTags");
    c.text = tags;
    Record(std::move(c));
}

void PushNotificationRecorder::SetAlias(std::string_view alias) {
    auto c = Make("SetAlias");
    c.text = alias;
    Record(std::move(c));
}

void PushNotificationRecorder::AddLocalNotification(std::int32_t builderId, std::string_view content,
                                                    std::string_view title, std::int32_t notificationId,
                                                    std::int32_t delaySeconds, const Extras& extras) {
    auto c = Make("AddLocalNotification");
    c.text = content;
    c.text2 = title;
    c.builderId = builderId;
    c.notificationId = notificationId;
    c.delaySeconds = delaySeconds;
    c.extras = extras;
    // Built from c's fields while they are still intact, since c is moved into the log below. The
    // initialisers follow the declaration order of ScheduledNotification.
    ScheduledNotification s{builderId, c.text, c.text2, notificationId, delaySeconds, extras, c.frame};
    std::lock_guard g(lock_);
    // Erasing before appending keeps at most one entry per id and moves a replaced one to the end:
    // with 7 and 9 scheduled, adding 7 again leaves 9, 7. The list and the log change under one
    // lock, so a reader that finds the call in the log also finds its effect.
    std::erase_if(scheduled_, [notificationId](const auto& n) { return n.notificationId == notificationId; });
    scheduled_.push_back(std::move(s));
    calls_.push_back(std::move(c));
}

void PushNotificationRecorder::RemoveLocalNotification(std::int32_t notificationId) {
    auto c = Make("RemoveLocalNotification");
    c.notificationId = notificationId;
    std::lock_guard g(lock_);
    // An unknown id removes nothing, but the call is still logged.
    std::erase_if(scheduled_, [notificationId](const auto& n) { return n.notificationId == notificationId; });
    calls_.push_back(std::move(c));
}

void PushNotificationRecorder::ClearLocalNotifications() {
    auto c = Make("ClearLocalNotifications");
    std::lock_guard g(lock_);
    scheduled_.clear();
    calls_.push_back(std::move(c));
}

std::vector<PushNotificationCall> PushNotificationRecorder::Calls() const {
    std::lock_guard g(lock_);
    return calls_;
}

std::vector<PushNotificationCall> PushNotificationRecorder::Calls(std::string_view method) const {
    std::lock_guard g(lock_);
    std::vector<PushNotificationCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

// Counts in place, without copying the matching entries as Calls(method) does.
int PushNotificationRecorder::Count(std::string_view method) const {
    std::lock_guard g(lock_);
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [method](const auto& c) { return c.method == method; }));
}

void PushNotificationRecorder::ClearCalls() {
    std::lock_guard g(lock_);
    calls_.clear();
}

std::vector<ScheduledNotification> PushNotificationRecorder::Scheduled() const {
    std::lock_guard g(lock_);
    return scheduled_;
}

std::optional<ScheduledNotification> PushNotificationRecorder::Find(std::int32_t notificationId) const {
    std::lock_guard g(lock_);
    // The first match is the only one, because adding erases an earlier entry with the same id.
    // The result is a copy, so it stays valid after later changes.
    for (const auto& n : scheduled_)
        if (n.notificationId == notificationId) return n;
    return std::nullopt;
}

} // namespace eng::sdk
