#pragma once
// The game's side of the publisher SDK's listener interface ("games.tavo.skarn.MarloSDKListener").
// - The SDK calls Invoke on its own thread: each callback writes its log line (never the token) and queues
//   its record under the queue's lock. Nothing else is shared with that thread.
// - Update (main thread, once a frame from MarloSDKProxy) swaps the queue out under the lock and raises the
//   records outside it, in arrival order. A kind without handlers is dropped silently.
// - Held by shared_ptr: the SDK keeps its handle, so a late callback after the proxy is gone only queues.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/services/SDKEventList.h"
#include "game/services/SDKEvt.h"
#include "platform/android/JavaClass.h"

namespace skarn {

class MarloSDKListener final : public eng::JavaProxy {
public:
    static constexpr const char* JAVA_CLASS = "games.tavo.skarn.MarloSDKListener";

    MarloSDKListener() : eng::JavaProxy(JAVA_CLASS) {}

    SDKEventList<std::int64_t, const std::string&, MarloLoginType> LoginSuccessEvent;
    SDKEventList<MarloLoginType, std::int32_t> LoginFailedEvent;
    SDKEventList<bool, std::int64_t, const std::string&, MarloLoginType> BindEvent;
    SDKEventList<std::int64_t, const std::string&, MarloLoginType> SwitchAccountFinishEvent;
    SDKEventList<MarloLoginType, std::int32_t> SwitchAccountFailedEvent;
    SDKEventList<bool, std::int32_t, const std::string&, MarloPayType> PayEvent;
    SDKEventList<> IdentifiedEvent;

    // Any thread: the SDK's callbacks by method name.
    eng::JavaCallResult Invoke(std::string_view method, std::span<const eng::JavaValue> args) override;
    // Any thread: queues a record as a callback would.
    void Enqueue(SDKRecord evt);
    // Main thread.
    void Update();
    // Any thread: drops what is queued.
    void Clear();
    std::size_t Pending() const;

private:
    void Dispatch(const SDKRecord& evt);

    mutable std::mutex lock_;
    std::vector<SDKRecord> evtList_;
};

} // namespace skarn
