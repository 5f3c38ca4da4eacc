/*
 * Two one-shot timers drive one UDP socket: OnStart binds it and arms both, then Send and Receive
 * each arm their own next pass, so the cycles run until client_ is gone. Receive hands a datagram
 * to ParseReply and stores the record in serverMap_ under the sender's address, where
 * GetServerByIP and GetServerByApiUrl look it up. Stop clears the timers and closes the socket but
 * keeps serverMap_, so servers already found can still be looked up.
 */
#include "game/startup/DiscoveryService.h"

#include <charconv>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "game/config/AppDef.h"
#include "platform/engine/net/UdpSocket.h"
#include "platform/engine/scene/Object.h"

namespace skarn {

namespace {

// Five digits cannot overflow an int. The end check refuses trailing text such as "80x", and a
// minus sign falls to the range test. Leading zeros pass, so "00080" gives 80; out is written on
// success alone.
bool ParsePort(std::string_view v, int& out) {
    if (v.empty() || v.size() > 5) return false;
    int p = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), p);
    if (ec != std::errc() || end != v.data() + v.size() || p < 1 || p > 65535) return false;
    out = p;
    return true;
}

// Folds ASCII letters by hand, independent of the locale: "TRUE" passes, "1" does not, and out
// then keeps its value.
bool ParseBool(std::string_view v, bool& out) {
    std::string lower(v);
    for (char& c : lower)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "true") {
        out = true;
        return true;
    }
    if (lower == "false") {
        out = false;
        return true;
    }
    return false;
}

} // namespace

DiscoveryService::DiscoveryService(int port, int startPort, std::string game)
    : Port(port), Game(std::move(game)), startPort_(startPort) {}

// Covers an instance destroyed without OnDestroy; after OnDestroy client_ is already null, so
// nothing is closed twice.
DiscoveryService::~DiscoveryService() {
    Stop();
}

void DiscoveryService::OnStart() {
    if (!AppDef::IsDev()) return;
    auto sock = std::make_unique<eng::UdpSocket>();
    bool bound = false;
    // The bound is inclusive: a startPort_ of 9000 tries 9000 to 9016, 17 ports, and keeps the
    // first that binds.
    for (int p = startPort_; p - startPort_ <= MAX_PORT_OFFSET; ++p) {
        if (sock->Bind(BindAddress, p)) {
            bound = true;
            break;
        }
    }
    if (!bound) {
        orn::Logger::LogError("create discovery port failed");
        return;
    }
    // Sending to the broadcast address needs this option on the socket. client_ is set after it,
    // so a non-null client_ means bound and ready.
    sock->SetBroadcast(true);
    client_ = std::move(sock);
    eng::Weak<DiscoveryService> self(this);
    sender_ = orn::CoroutineMgr::SetTimeout(
        [self] {
            if (DiscoveryService* s = self.Get()) s->Send();
        },
        FIRST_SEND_MS);
    receiver_ = orn::CoroutineMgr::SetTimeout(
        [self] {
            if (DiscoveryService* s = self.Get()) s->Receive();
        },
        RECEIVE_INTERVAL_MS);
    orn::Logger::LogMsg("start discovery:{0}", client_->LocalPort());
}

void DiscoveryService::OnDestroy() {
    Stop();
}

void DiscoveryService::Stop() {
    orn::CoroutineMgr::ClearTimeout(sender_);
    orn::CoroutineMgr::ClearTimeout(receiver_);
    sender_ = {};
    receiver_ = {};
    if (client_) {
        std::string err;
        if (!client_->Close(&err)) orn::Logger::LogError("close discovery socket failed:{0}", err);
        client_.reset();
    }
}

bool DiscoveryService::IsOpen() const {
    return client_ && client_->IsOpen();
}
int DiscoveryService::BoundPort() const {
    return client_ ? client_->LocalPort() : 0;
}

void DiscoveryService::Send() {
    if (!client_) return;
    std::string err;
    // A failed send is logged and the cycle goes on, so the next try follows after
    // SEND_INTERVAL_MS.
    if (!client_->SendTo("discovery:" + Game, TargetAddress, Port, &err))
        orn::Logger::LogError("send discovery msg failed:{0}", err);
    orn::CoroutineMgr::ClearTimeout(sender_);
    eng::Weak<DiscoveryService> self(this);
    sender_ = orn::CoroutineMgr::SetTimeout(
        [self] {
            if (DiscoveryService* s = self.Get()) s->Send();
        },
        SEND_INTERVAL_MS);
}

void DiscoveryService::Receive() {
    // One datagram is taken per pass, so ten waiting replies need about three seconds.
    if (client_ && client_->Available() > 0) {
        if (auto d = client_->RecvFrom(MAX_DATAGRAM)) {
            // A cut datagram is dropped whole, as its last item could still parse wrongly:
            // "api:8080" cut to "api:80" is a valid port.
            if (d->truncated) {
                orn::Logger::LogError("recv discovery msg error:{0}", "datagram over 1024 bytes");
            } else if (!serverMap_.contains(d->address)) {
                std::string err;
                if (auto info = ParseReply(d->data, d->address, err)) {
                    orn::Logger::LogMsg(
                        "find server:[name]{0},[api]{1},[chat]{2},[push]{3},[stage]{4},[ota]{5}", info->name,
                        info->apiurl, info->chaturl, info->pushurl, info->stageurl, info->otaurl);
                    serverMap_.insert_or_assign(d->address, std::move(*info));
                } else if (!err.empty()) {
                    orn::Logger::LogError("recv discovery msg error:{0}", err);
                }
            }
        }
    }
    // The next pass is armed whatever became of this datagram; without a socket the cycle ends
    // here.
    if (!client_) return;
    orn::CoroutineMgr::ClearTimeout(receiver_);
    eng::Weak<DiscoveryService> self(this);
    receiver_ = orn::CoroutineMgr::SetTimeout(
        [self] {
            if (DiscoveryService* s = self.Get()) s->Receive();
        },
        RECEIVE_INTERVAL_MS);
}

std::optional<ServerInfo> DiscoveryService::ParseReply(const std::string& text, const std::string& sender,
                                                       std::string& error) {
    error.clear();
    bool ssl = false;
    std::string name;
    int api = 0, stage = 0, chat = 0, push = 0, ota = 0;
    std::string_view rest(text);
    for (;;) {
        std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        std::size_t colon = item.find(':');
        // An empty text or a trailing comma leaves an empty item, which fails the whole reply
        // here.
        if (colon == std::string_view::npos) {
            error = "item without ':': " + std::string(item);
            return std::nullopt;
        }
        std::string_view key = item.substr(0, colon);
        std::string_view value = item.substr(colon + 1);
        // The value stops at a second colon: "name:a:b" gives "a".
        value = value.substr(0, value.find(':'));
        int* port = key == "api"     ? &api
                    : key == "stage" ? &stage
                    : key == "chat"  ? &chat
                    : key == "push"  ? &push
                    : key == "ota"   ? &ota
                                     : nullptr;
        if (key == "name") {
            name = std::string(value);
        } else if (key == "ssl") {
            if (!ParseBool(value, ssl)) {
                error = "ssl is not a boolean: " + std::string(value);
                return std::nullopt;
            }
        } else if (port != nullptr && !ParsePort(value, *port)) {
            error = std::string(key) + " is not a port: " + std::string(value);
            return std::nullopt;
        }
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    if (name.empty()) return std::nullopt;
    ServerInfo info;
    info.name = name;
    const std::string scheme = ssl ? "https://" : "http://";
    auto addr = [&](int p) { return sender + ":" + std::to_string(p); };
    // ParsePort never yields 0, so 0 means the key was not sent. Only api and stage carry the
    // scheme.
    if (api != 0) info.apiurl = scheme + addr(api);
    if (stage != 0) info.stageurl = scheme + addr(stage);
    if (chat != 0) info.chaturl = addr(chat);
    if (push != 0) info.pushurl = addr(push);
    if (ota != 0) info.otaurl = addr(ota);
    info.httpCertsPro = false;
    return info;
}

const ServerInfo* DiscoveryService::GetServerByIP(const std::string& ip) const {
    auto it = serverMap_.find(ip);
    return it != serverMap_.end() ? &it->second : nullptr;
}

// Compares the whole string, so scheme and port must match too.
const ServerInfo* DiscoveryService::GetServerByApiUrl(const std::string& apiUrl) const {
    for (const auto& [ip, info] : serverMap_)
        if (info.apiurl == apiUrl) return &info;
    return nullptr;
}

} // namespace skarn
