/*
 * Sits between one connection and the game's message handlers. A received body goes through OnMsg:
 * it is transformed, keep-alive messages are dealt with on the spot, and the rest pass the filters
 * and then Dispatch, which looks up the handler by op. SendMsg is the way out: filters first, then
 * Serialize, then the owner connection, so nothing is sent until SetOwner has been called.
 * OnConnect starts the ping timer when KeepLive is set, and OnDisconnect or the destructor stops
 * it. Callbacks may change the router while it runs them, so filter loops go by index and listener
 * loops run over a copy.
 */
#include "framework/net/stream/StreamMsgRouter.h"

#include <exception>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/net/stream/StreamConn.h"

namespace orn {

namespace {

// One listener or filter hook: what it throws is logged with its context (only then worked out) and the next
// one still runs.
template <typename C, typename F> void Contained(const char* what, C&& context, F&& f) {
    try {
        f();
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "{0}: {1}", what, context());
    } catch (...) {
        Logger::LogError("{0}: {1}", what, context());
    }
}

} // namespace

StreamMsgRouter::StreamMsgRouter(std::shared_ptr<const StreamMsgTransformer> recv,
                                 std::shared_ptr<const StreamMsgTransformer> send, bool keepLive)
    : KeepLive(keepLive), recvTransformer(std::move(recv)), sendTransformer(std::move(send)) {}

StreamMsgRouter::~StreamMsgRouter() {
    // The interval's callback points at this router.
    StopPing();
    // The member is cleared before DetachRouter runs, so a call back into this router during the
    // detach finds no connection.
    if (StreamConn* o = std::exchange(owner, nullptr)) o->DetachRouter(this);
}

// The owner parameter hides the member of the same name: here it is the registrant's key, not the
// connection.
void StreamMsgRouter::RegisterMsgHandler(std::int32_t op, const void* owner, MsgHandler handler) {
    if (!owner || !handler) {
        Logger::LogError("msg handler is null: {0}", op);
        return;
    }
    if (handlerMap.contains(op)) {
        Logger::LogError("duplicate msg handler register: {0}", op);
        return;
    }
    // The handler is kept in a shared_ptr so that Dispatch can hold it alive after its entry is
    // erased.
    handlerMap.try_emplace(op, Entry{owner, std::make_shared<MsgHandler>(std::move(handler))});
}

void StreamMsgRouter::UnRegisterMsgHandler(std::int32_t op, const void* owner) {
    if (!owner) {
        Logger::LogError("msg handler is null: {0}", op);
        return;
    }
    auto it = handlerMap.find(op);
    if (it == handlerMap.end()) {
        Logger::LogError("no msg handler register: {0}", op);
        return;
    }
    // A mismatch is only logged; the erase below happens regardless of the owner.
    if (it->second.owner != owner) Logger::LogWarning("unregister msg handler of another owner: {0}", op);
    handlerMap.erase(op);
}

void StreamMsgRouter::SendMsg(const StreamMsg* msg) {
    if (!msg || !owner) return;
    // An index and a copied shared_ptr are used because a hook may add or remove filters: growth
    // of the vector would invalidate an iterator, and the copy keeps the running filter alive.
    for (std::size_t i = 0; i < msgFilters.size(); ++i) {
        auto f = msgFilters[i];
        Contained(
            "stream msg filter exception", [&] { return f->Name(); }, [&] { f->OnSend(*this, *msg); });
    }
    // Checked again because a filter hook may have closed the connection or detached the router.
    if (!owner) return;
    Bytes bytes = msg->Serialize();
    // The three layouts write at least their header, so empty bytes mean a refusal, such as an
    // IdStreamMsg with a 40000-byte id.
    if (bytes.empty()) {
        Logger::LogError("stream msg cannot be serialized: {0}", msg->Op);
        return;
    }
    owner->Send(std::move(bytes));
}

void StreamMsgRouter::OnConnect(bool connected) {
    Logger::LogMsg("net connect: {0},{1}", OwnerAddr(), connected);
    if (KeepLive) {
        // Ends any earlier timer first, so a second connect event does not leave two running. The
        // new timer starts whatever the connected argument says, since Ping checks the connection
        // at each tick.
        StopPing();
        pingJob = CoroutineMgr::SetInterval([this] { Ping(); }, PING_PERIOD);
    }
    for (std::size_t i = 0; i < msgFilters.size(); ++i) {
        auto f = msgFilters[i];
        Contained(
            "stream msg filter exception", [&] { return f->Name(); },
            [&] { f->OnConnect(*this, connected); });
    }
    // Iterating a copy lets a listener add or remove listeners. A change made during the loop
    // counts from the next event on; one removed meanwhile is still called this time.
    const auto listeners = connectListeners;
    for (const auto& l : listeners)
        Contained(
            "stream connect listener exception", [this] { return OwnerAddr(); },
            [&] { l.handler(*this, connected); });
}

void StreamMsgRouter::OnDisconnect() {
    Logger::LogMsg("net disconnect: {0}", OwnerAddr());
    // The timer goes before the hooks run, so it is already stopped if one of them throws or tears
    // things down.
    StopPing();
    for (std::size_t i = 0; i < msgFilters.size(); ++i) {
        auto f = msgFilters[i];
        Contained(
            "stream msg filter exception", [&] { return f->Name(); }, [&] { f->OnDisconnect(*this); });
    }
    const auto listeners = disconnectListeners;
    for (const auto& l : listeners)
        Contained(
            "stream disconnect listener exception", [this] { return OwnerAddr(); },
            [&] { l.handler(*this); });
}

// Only reports the error: the ping timer, the owner and the handlers stay as they are.
void StreamMsgRouter::OnError(int code) {
    Logger::LogError("net error: {0},{1}", OwnerAddr(), code);
    for (std::size_t i = 0; i < msgFilters.size(); ++i) {
        auto f = msgFilters[i];
        Contained(
            "stream msg filter exception", [&] { return f->Name(); }, [&] { f->OnError(*this, code); });
    }
    const auto listeners = errorListeners;
    for (const auto& l : listeners)
        Contained(
            "stream error listener exception", [this] { return OwnerAddr(); },
            [&] { l.handler(*this, code); });
}

void StreamMsgRouter::OnMsg(std::span<const std::uint8_t> bytes) {
    // Both are required even though only the receive one reads the body, because answering a ping
    // needs the send one.
    if (!recvTransformer || !sendTransformer) {
        Logger::LogError("missing msg transformer");
        return;
    }
    auto msg = recvTransformer->Transform(bytes);
    if (!msg) {
        // Shorter than its layout's header: never reaches a handler, the connection stays.
        Logger::LogError("drop malformed stream msg, len: {0}", static_cast<int>(bytes.size()));
        return;
    }
    // The probe is recognised by the receive side's op but answered in the send side's layout, as
    // the two may differ. The answer goes through SendMsg, so filters see it in OnSend, though the
    // ping itself never reaches their OnMsg.
    if (msg->Op == recvTransformer->idm_ping().Op) {
        SendMsg(sendTransformer->idm_pong());
        return;
    }
    if (msg->Op == recvTransformer->idm_pong().Op) return;
    // One try surrounds the whole loop, unlike the other hooks: a std::exception from one filter
    // keeps the message from the later filters and from Dispatch.
    try {
        for (std::size_t i = 0; i < msgFilters.size(); ++i) {
            auto f = msgFilters[i];
            f->OnMsg(*this, *msg);
        }
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "stream msg filter exception: {0}", msg->Op);
        return;
    }
    Dispatch(*msg);
}

// Calling this directly skips the keep-alive check and the filters' OnMsg.
void StreamMsgRouter::Dispatch(const StreamMsg& msg) {
    auto* entry = handlerMap.try_get(msg.Op);
    if (!entry) {
        Logger::LogWarning("unknown msg: {0}", msg.Op);
        return;
    }
    // Held by value: the handler may unregister itself while it runs.
    auto handler = entry->handler;
    try {
        (*handler)(*this, msg);
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "stream msg handler exception: {0}", msg.Op);
    } catch (...) {
        Logger::LogError("stream msg handler exception: {0}", msg.Op);
    }
}

void StreamMsgRouter::AddFilter(std::shared_ptr<StreamMsgFilter> filter) {
    if (!filter) {
        Logger::LogError("filter cannot be null");
        return;
    }
    const std::string name = filter->Name();
    // Names must be unique. Filters that keep the default Name() all share one, so only the first
    // of them is added.
    if (GetFilter(name)) {
        Logger::LogError("duplicate filter will be ignored:{0}", name);
        return;
    }
    msgFilters.push_back(std::move(filter));
}

void StreamMsgRouter::RemoveFilter(const StreamMsgFilter* filter) {
    for (auto it = msgFilters.begin(); it != msgFilters.end(); ++it) {
        if (it->get() == filter) {
            // The erase invalidates the iterator, so the loop must end here. The match is by
            // address, and a filter that was never added changes nothing.
            msgFilters.erase(it);
            return;
        }
    }
}

// The pointer is borrowed: it stays valid only while the router or someone else holds the filter.
StreamMsgFilter* StreamMsgRouter::GetFilter(const std::string& name) const {
    for (const auto& f : msgFilters)
        if (f->Name() == name) return f.get();
    return nullptr;
}

// The three listener lists draw ids from one counter starting at 1. If a connect listener gets 1
// and an error listener 2, RemoveListener(2) can search every list and remove only the latter.
StreamMsgRouter::SubscriptionId StreamMsgRouter::AddConnectListener(ConnectHandler h) {
    connectListeners.push_back({nextListenerId, std::move(h)});
    return nextListenerId++;
}

StreamMsgRouter::SubscriptionId StreamMsgRouter::AddDisconnectListener(DisconnectHandler h) {
    disconnectListeners.push_back({nextListenerId, std::move(h)});
    return nextListenerId++;
}

StreamMsgRouter::SubscriptionId StreamMsgRouter::AddErrorListener(ErrorHandler h) {
    errorListeners.push_back({nextListenerId, std::move(h)});
    return nextListenerId++;
}

void StreamMsgRouter::RemoveListener(SubscriptionId id) {
    std::erase_if(connectListeners, [id](const auto& l) { return l.id == id; });
    std::erase_if(disconnectListeners, [id](const auto& l) { return l.id == id; });
    std::erase_if(errorListeners, [id](const auto& l) { return l.id == id; });
}

// Checks the connection at each call because the timer may fire while it is not up.
void StreamMsgRouter::Ping() {
    if (!owner || !owner->Connected() || !sendTransformer) return;
    SendMsg(sendTransformer->idm_ping());
}

void StreamMsgRouter::StopPing() {
    CoroutineMgr::ClearInterval(pingJob);
    pingJob = {};
}

// Gives an empty address without an owner, so the log lines work after a detach too.
std::string StreamMsgRouter::OwnerAddr() const {
    return owner ? owner->RemoteAddr() : std::string();
}

} // namespace orn
