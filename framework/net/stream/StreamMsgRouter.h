#pragma once
// Routes the messages of one stream connection: reads bodies with the receive transformer, answers keep-alive
// probes, runs filters, calls the one handler of each opcode; sends the game's messages to its owner.
// - Main thread only; handlers may send, register, unregister or close the connection while they run.
// - Handlers are registered with an owner key (the registering object); opcodes keep insertion order.
// - A handler that throws is logged; the other messages of the dispatch still go. A connect, disconnect or
//   error listener, or a filter's send or event hook, that throws is logged with its context and the next one
//   still runs (a throwing receive hook still drops its message).
// - The router outlives the connections that use it; Owner() is the one currently using it (or none).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/net/stream/StreamMsg.h"

namespace orn {

class StreamConn;
class StreamMsgRouter;

class StreamMsgFilter {
public:
    virtual ~StreamMsgFilter() = default;
    virtual std::string Name() const { return "StreamMsgFilter"; }
    virtual void OnSend(StreamMsgRouter&, const StreamMsg&) {}
    virtual void OnMsg(StreamMsgRouter&, const StreamMsg&) {}
    virtual void OnError(StreamMsgRouter&, int) {}
    virtual void OnConnect(StreamMsgRouter&, bool) {}
    virtual void OnDisconnect(StreamMsgRouter&) {}
};

class StreamMsgRouter {
public:
    static constexpr int PING_PERIOD = 60000;

    using MsgHandler = std::function<void(StreamMsgRouter&, const StreamMsg&)>;
    using ConnectHandler = std::function<void(StreamMsgRouter&, bool)>;
    using DisconnectHandler = std::function<void(StreamMsgRouter&)>;
    using ErrorHandler = std::function<void(StreamMsgRouter&, int)>;
    using SubscriptionId = std::uint64_t;

    // Transformers are shared so one pair may serve several routers; null ones make OnMsg drop every body.
    StreamMsgRouter(std::shared_ptr<const StreamMsgTransformer> recv,
                    std::shared_ptr<const StreamMsgTransformer> send, bool keepLive);
    virtual ~StreamMsgRouter();
    StreamMsgRouter(const StreamMsgRouter&) = delete;
    StreamMsgRouter& operator=(const StreamMsgRouter&) = delete;

    // An opcode keeps its first handler. `owner` identifies the registrant; null is refused.
    virtual void RegisterMsgHandler(std::int32_t op, const void* owner, MsgHandler handler);
    // Removes the opcode's handler whoever registered it (another owner's is logged as a warning).
    virtual void UnRegisterMsgHandler(std::int32_t op, const void* owner);
    // Nothing for a null message or without an owner.
    virtual void SendMsg(const StreamMsg* msg);
    void SendMsg(const StreamMsg& msg) { SendMsg(&msg); }
    virtual void OnConnect(bool connected);
    virtual void OnDisconnect();
    virtual void OnError(int code);
    virtual void OnMsg(std::span<const std::uint8_t> bytes);
    virtual void Dispatch(const StreamMsg& msg);

    // The filter is shared with the caller, who may keep it to remove it later.
    void AddFilter(std::shared_ptr<StreamMsgFilter> filter);
    void RemoveFilter(const StreamMsgFilter* filter);
    StreamMsgFilter* GetFilter(const std::string& name) const;
    std::size_t FilterCount() const { return msgFilters.size(); }

    SubscriptionId AddConnectListener(ConnectHandler h);
    SubscriptionId AddDisconnectListener(DisconnectHandler h);
    SubscriptionId AddErrorListener(ErrorHandler h);
    void RemoveListener(SubscriptionId id);

    // Sends the probe now when the owner is connected (the keep-alive timer calls it).
    void Ping();

    bool HasHandler(std::int32_t op) const { return handlerMap.contains(op); }
    const std::shared_ptr<const StreamMsgTransformer>& RecvTransformer() const { return recvTransformer; }
    const std::shared_ptr<const StreamMsgTransformer>& SendTransformer() const { return sendTransformer; }
    void SetRecvTransformer(std::shared_ptr<const StreamMsgTransformer> t) { recvTransformer = std::move(t); }
    void SetSendTransformer(std::shared_ptr<const StreamMsgTransformer> t) { sendTransformer = std::move(t); }
    bool KeepLive = false;

    StreamConn* Owner() const { return owner; }
    // Called by the connection that takes this router.
    void SetOwner(StreamConn* conn) { owner = conn; }

private:
    struct Entry {
        const void* owner;
        std::shared_ptr<MsgHandler> handler;
    };
    template <typename H> struct Listener {
        SubscriptionId id;
        H handler;
    };

    void StopPing();
    std::string OwnerAddr() const;

    OrderedMap<std::int32_t, Entry> handlerMap;
    std::vector<std::shared_ptr<StreamMsgFilter>> msgFilters;
    std::shared_ptr<const StreamMsgTransformer> recvTransformer;
    std::shared_ptr<const StreamMsgTransformer> sendTransformer;
    StreamConn* owner = nullptr;
    CoroutineMgr::TimeoutHandle pingJob;
    std::vector<Listener<ConnectHandler>> connectListeners;
    std::vector<Listener<DisconnectHandler>> disconnectListeners;
    std::vector<Listener<ErrorHandler>> errorListeners;
    SubscriptionId nextListenerId = 1;
};

// The router of a connection that was given none: accepts every call and does nothing.
class NullStreamMsgRouter : public StreamMsgRouter {
public:
    NullStreamMsgRouter() : StreamMsgRouter(nullptr, nullptr, false) {}
    void RegisterMsgHandler(std::int32_t, const void*, MsgHandler) override {}
    void SendMsg(const StreamMsg*) override {}
    void OnConnect(bool) override {}
    void OnDisconnect() override {}
    void OnError(int) override {}
    void OnMsg(std::span<const std::uint8_t>) override {}
};

} // namespace orn
