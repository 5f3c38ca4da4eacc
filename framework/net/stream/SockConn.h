#pragma once
// One TCP stream connection: resolves, connects, receives and sends on threads of its own and hands every
// outcome (connect result, frame bodies, fatal error) to the main thread in its manager's Update.
// - Connect, Close, Send and Update are main-thread calls; Connect never reports synchronously.
// - After Close returns its receive and send threads have ended, and nothing of that attempt is delivered.
//   They are joined before the disconnect event is raised.
// - The threads wait on the socket, the send queue and the attempt's wake descriptor, never on a clock: a
//   readable socket is read at once, a queued message is written at once, a close ends every wait at once.
// - Each Connect starts a fresh attempt: the threads of an earlier one only touch that attempt's state, so a
//   late result of an earlier attempt is dropped.
// - The main thread never waits for a connect thread (it may sit in the resolver): the thread holds only its
//   attempt's state and may outlive the connection. WaitConnectThreads waits for them, with a bound.
// - Every event raised from here is contained: what a listener throws is logged and the close goes on.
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
    // The slice the threads fall back to when no wake descriptor could be made.
    static constexpr int STEP_MS = 10;
    // How long process exit waits for connect threads still running.
    static constexpr int EXIT_WAIT_MS = 1000;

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
    // Test seam: waits for the connect thread of the last attempt to finish (it ends at once after a close,
    // unless it sits in the resolver).
    void JoinConnectThread();
    void SetTestHooks(SockConnHooks hooks);
    // Waits at most `ms` for every connect thread of the process to end; true when none is left. Process exit
    // waits EXIT_WAIT_MS; tests wait before their host goes away.
    static bool WaitConnectThreads(int ms);

    // The end of the stream, raised by the receive thread.
    struct EOFException : std::exception {
        const char* what() const noexcept override { return "read EOF"; }
    };

private:
    struct State;
    void Teardown(bool raiseEvent);
    // The bodies queued so far, each to OnMsg; false when a handler closed or restarted the attempt.
    bool Deliver(const std::shared_ptr<State>& st);

    SockMgr* owner;
    std::shared_ptr<State> state;
    std::shared_ptr<SockConnHooks> hooks;
    std::thread recvThread;
    std::thread sendThread;
    std::uint64_t generation = 0;
};

} // namespace orn
