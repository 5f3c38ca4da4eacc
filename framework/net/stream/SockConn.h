#pragma once
// One TCP stream connection: resolves, connects, receives and sends on threads of its own and hands every
// outcome (connect result, frame bodies, fatal error) to the main thread in its manager's Update.
// - Connect, Close, Send and Update are main-thread calls; Connect never reports synchronously.
// - After Close returns its receive and send threads have ended, and nothing of that attempt is delivered.
// - Each Connect starts a fresh attempt: the threads of an earlier one only touch that attempt's state, so a
//   late result of an earlier attempt is dropped.
// - Messages longer than MAX_MSG_LEN are refused at Send (an error log); later messages still go.
// - Created through Create (shared: the manager holds its connections while it dispatches them).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "framework/net/stream/StreamConn.h"

namespace orn {

class SockMgr;

// Test-only seams on the send thread.
struct SockConnHooks {
    // Before each send step; a test may block here to hold the thread.
    std::function<void()> beforeSendStep;
    // Each socket send call, with the bytes it was asked to send.
    std::function<void(std::size_t)> onSendCall;
};

class SockConn : public StreamConn, public std::enable_shared_from_this<SockConn> {
    struct Key {};

public:
    static constexpr int RECV_LEN = wire::MAX_FRAME_LEN;
    static constexpr int SEND_LEN = wire::MAX_FRAME_LEN;
    static constexpr int MAX_MSG_LEN = wire::MAX_BODY_LEN;
    static constexpr int SOCK_BUFFER_LEN = 4096;
    static constexpr int SEND_TIMEOUT_MS = 10000;
    static constexpr int CONNECT_TIMEOUT_MS = 10000;
    static constexpr int STEP_MS = 10;
    static constexpr int WAIT_US = 10;

    static std::shared_ptr<SockConn> Create(std::string host, std::uint16_t port, StreamMsgRouter* router,
                                            SockMgr* mgr);
    SockConn(Key, std::string host, std::uint16_t port, StreamMsgRouter* router, SockMgr* mgr);
    ~SockConn() override;

    void Connect();
    bool Connected() const override;
    bool Connecting() const;
    bool Disconnected() const;
    // "disconnected", "connecting" or "connected".
    const char* ConnStatus() const;
    void Close() override;
    void Send(Bytes bytes) override;
    // The dispatch steps of this connection alone.
    void Update();

    SockMgr* Owner() const { return owner; }
    // Waits for the connect thread of the last attempt (it ends within one 10 ms slice after a close).
    void JoinConnectThread() { JoinConnect(); }
    void SetTestHooks(SockConnHooks hooks);

    // The end of the stream, raised by the receive thread.
    struct EOFException : std::exception {
        const char* what() const noexcept override { return "read EOF"; }
    };

private:
    struct State;
    // Ends the connect thread of the earlier attempt.
    void JoinConnect();
    void Teardown(bool raiseEvent);

    SockMgr* owner;
    std::shared_ptr<State> state;
    std::shared_ptr<SockConnHooks> hooks;
    std::thread connThread;
    std::thread recvThread;
    std::thread sendThread;
    std::uint64_t generation = 0;
};

} // namespace orn
