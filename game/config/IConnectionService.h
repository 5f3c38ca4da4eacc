#pragma once
// A stream connection service as the application's pause and resume policy drives it (the push, chat and stage
// services implement it under their registry ids "PushService", "ChatService" and "StageService").
// - Main thread only. Found as the registered service of that id that implements this interface; when none
//   does, the policy skips the call.
namespace skarn {

class IConnectionService {
public:
    virtual ~IConnectionService() = default;
    // 0 logged out, 1 logged in, 2 logging in.
    virtual int StatusCode() const = 0;
    virtual void Connect() = 0;
    // A forced disconnect without retries.
    virtual void Disconnect() = 0;
    // Refuses every later connect until the next log-in.
    virtual void Forbid() = 0;
    // True when the client itself closed the connection last and no connect request has come since.
    virtual bool ForceDisconnect() const = 0;
};

} // namespace skarn
