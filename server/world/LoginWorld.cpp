/*
 * Sets up the routes for a log-in and fills their default replies from one set of tokens, peer
 * addresses and metadata blobs. LoginWorld registers its catch-all, then the fixed answers, then
 * the auth and metadata routes, an order that matters because newer routes win. LoginWorldHost
 * adds the stream peers: it makes the tokens, gives the push and chat ones to the peers, starts
 * them, and only then builds the world with their real ports.
 */
#include "server/world/LoginWorld.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "platform/engine/text/Hex.h"
#include "protocol/car_chest.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/user.pb.h"
#include "server/auth/AuthRoutes.h"
#include "server/content/TableBlobWriter.h"
#include "server/metadata/MetadataRoutes.h"
#include "server/stream/StreamPeerSet.h"

namespace skarn::test {
namespace {

// Takes a count of bytes, not digits: Hex(16) returns 32 characters. It throws when the random
// source fails, so a token is never made from the zero-filled buffer.
std::string Hex(int bytes) {
    std::string raw(static_cast<size_t>(bytes), '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), bytes) != 1)
        throw std::runtime_error("no random bytes");
    return eng::LowerHex(raw);
}

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The blob of each name: the table writers' for the four tables, rank -> 60 s for "matching", else an
// empty message.
std::string Blob(const std::string& name) {
    if (name == "gds") return GdsPayload();
    if (name == "mapconf") return MapConfPayload();
    if (name == "redeemer") return RedeemerPayload();
    if (name == "kvconf") return KvconfText();
    if (name == "matching") {
        proto::MatchingConfig c;
        auto* rule = c.add_rules();
        rule->set_matchtype("rank");
        rule->set_matchingtimeoutduration(60);
        return c.SerializeAsString();
    }
    return {};
}

} // namespace

LoginWorldTokens LoginWorldTokens::Random() {
    return {Hex(16), Hex(16), Hex(16), Hex(16)};
}

const std::vector<std::string>& LoginWorld::MetadataNames() {
    static const std::vector<std::string> names = {
        "kvconf",  "redeemer", "gds",         "mapconf",     "rank_battle", "leaderboard",
        "profile", "friend",   "store_goods", "store",       "iap",         "prod_info",
        "faq",     "resource", "chat",        "honor_chest", "matching"};
    return names;
}

LoginWorld::LoginWorld(TestServer& server, LoginWorldPeers peers, LoginWorldTokens tokens)
    : server_(server), peers_(std::move(peers)), tokens_(std::move(tokens)) {
    // Newest route wins: the catch-all first. A path no route serves is a request the client should not make
    // or a route the server lost: answered 404 (unsigned too, so a probe sees it) and logged, the path only,
    // since a query may carry a token.
    server_.RoutePrefixFn("*", "/", [unrouted = unrouted_](const RecordedRequest& r) {
        const std::string line = "unrouted " + r.method + " " + r.path;
        {
            // The inner scope releases the lock before the write to stderr.
            std::lock_guard<std::mutex> lock(unrouted->mu);
            unrouted->lines.push_back(line);
        }
        std::fprintf(stderr, "%s\n", line.c_str());
        Reply reply = Reply::Raw(404, {});
        reply.skipSignature = true;
        return reply;
    });
    // These exact paths are registered after the catch-all, which would otherwise answer them with
    // 404.
    for (const char* path : {"/heartbeat", "/user/servertime/refresh", "/user/logindata", "/report/exception",
                             START_TUTORIAL_PATH})
        server_.Route("*", path, Reply::Code(0));
    auth_ = std::make_unique<AuthRoutes>(server_);
    metadata_ = std::make_unique<MetadataRoutes>(server_);
    auth_->SetInitReply(AuthInitReplies::Ok(DefaultInitReply()));
    auth_->SetAccountReply(AuthLoginReplies::Ok(AuthLoginReplies::Account()));
    // DefaultUserReply lists the same names, hashes and blobs, so the metadata store and the
    // log-in reply agree. Change the hash form in both places.
    for (const std::string& name : MetadataNames())
        metadata_->SetBlob(name, "h1-" + name, Blob(name));
    SetUserReply(DefaultUserReply());
}

// Defined here because the header only forward-declares AuthRoutes and MetadataRoutes, and
// unique_ptr needs the complete types to delete them.
LoginWorld::~LoginWorld() = default;

std::vector<std::string> LoginWorld::Unrouted() const {
    std::lock_guard<std::mutex> lock(unrouted_->mu);
    return unrouted_->lines;
}

proto::AuthInitResult LoginWorld::DefaultInitReply() const {
    proto::AuthInitResult r;
    // The clock is read once per call, so server and client time are equal and the reply keeps the
    // time at which it was built.
    const std::int64_t now = Now();
    r.mutable_time()->set_servertime(now);
    r.mutable_time()->set_clienttime(now);
    // Rounds down to a multiple of 604800 s since the epoch: for now = 1000000 the remainder is
    // 395200, which gives 604800. DefaultUserReply uses the same formula, so both replies name the
    // same week.
    r.mutable_time()->set_beginningofweek(now - now % (7 * 86400));
    r.mutable_performanceprofile();
    return r;
}

proto::AuthUserLoginResult LoginWorld::DefaultUserReply() const {
    proto::AuthUserLoginResult r;
    r.set_stoken(tokens_.stoken);
    r.set_pushserver(peers_.push);
    r.set_pushtoken(tokens_.push);
    r.set_chatserver(peers_.chat);
    r.set_chattoken(tokens_.chat);
    r.set_stagetoken(tokens_.stage);
    r.mutable_userprofile()->set_uid("u1");
    r.mutable_userprofile()->set_aid("A-100");
    r.mutable_usersetting()->set_sound("y");
    r.mutable_usersetting()->set_music("y");
    for (const char* step : {"fte_avatar", "fte_battle"}) {
        auto* e = r.add_tutorial();
        e->set_key(step);
        e->set_value(true);
    }
    r.add_cars()->set_carid("tank_1");
    const std::int64_t now = Now();
    r.set_weekstarttime(now - now % (7 * 86400));
    for (const std::string& name : MetadataNames()) {
        auto* m = r.mutable_metadatainfo()->add_metadatalist();
        m->set_name(name);
        m->set_hash("h1-" + name);
        m->set_data(Blob(name));
    }
    return r;
}

// Replaces the whole reply, so start from DefaultUserReply to keep the tokens and peer addresses
// that a client needs.
void LoginWorld::SetUserReply(const proto::AuthUserLoginResult& reply) {
    auth_->SetUserReply(AuthLoginReplies::Ok(reply));
}

// Registers a newer route on the same path, which takes over from the code 0 answer set in the
// constructor.
void LoginWorld::SetStartTutorialReply(Reply reply) {
    server_.Route("*", START_TUTORIAL_PATH, std::move(reply));
}

// The peers are built from tokens_, so that member must stay declared before peers_ in the class.
LoginWorldHost::LoginWorldHost(TestServer& server)
    : server_(server), tokens_(LoginWorldTokens::Random()),
      peers_(std::make_unique<StreamPeerSet>(tokens_.chat, std::string(), tokens_.push)) {}

LoginWorldHost::~LoginWorldHost() {
    Stop();
}

bool LoginWorldHost::Start() {
    // The ports are ephemeral, so the peers must be listening before their addresses can go into
    // the log-in reply. On failure world_ stays null, and World() must not be used.
    if (!peers_->Start()) return false;
    const auto ports = peers_->Ports();
    LoginWorldPeers addr{"127.0.0.1:" + std::to_string(ports.at("push")),
                         "127.0.0.1:" + std::to_string(ports.at("chat"))};
    // The world gets a copy of the host's tokens, so the replies hand out the values the push and
    // chat peers check.
    world_ = std::make_unique<LoginWorld>(server_, std::move(addr), tokens_);
    return true;
}

void LoginWorldHost::Stop() {
    // Stops only the peers; the world object and its routes stay in place.
    if (peers_) peers_->Stop();
}

} // namespace skarn::test
