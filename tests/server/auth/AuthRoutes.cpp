/*
 * Answers the auth init route with a reply the test can swap at any time, and keeps the decoded
 * requests for later inspection. The result builders start from the play result and change only
 * the fields their case needs; Ok and Maintenance wrap a payload into a coded reply. Handler and
 * accessors share one State, guarded by its mutex.
 */
#include "tests/server/auth/AuthRoutes.h"

#include <mutex>

#include <nlohmann/json.hpp>

namespace skarn::test {

proto::AuthInitResult AuthInitReplies::Play() {
    proto::AuthInitResult r;
    r.set_otaurl("http://127.0.0.1:1/ota");
    r.add_imageurls("img/a.png");
    r.add_imageurls("img/b.png");
    r.mutable_performanceprofile();
    r.mutable_time()->set_servertime(1700000000);
    return r;
}

proto::AuthInitResult AuthInitReplies::Audit(const std::string& url, bool forceUpdate) {
    proto::AuthInitResult r = Play();
    r.set_audit(true);
    r.set_url(url);
    r.set_forceupdate(forceUpdate);
    return r;
}

proto::AuthInitResult AuthInitReplies::Update(const std::string& url, const std::string& version, bool force) {
    proto::AuthInitResult r = Play();
    // Exactly one of the two flags is set: force false gives an optional update, force true a
    // forced one.
    r.set_update(!force);
    r.set_forceupdate(force);
    r.set_url(url);
    r.set_version(version);
    return r;
}

proto::AuthInitResult AuthInitReplies::RegionForbidden(bool withUpdate) {
    proto::AuthInitResult r = withUpdate ? Update("https://example.invalid/u", "9.9", false) : Play();
    r.set_regionforbidden(true);
    return r;
}

Reply AuthInitReplies::Ok(const proto::AuthInitResult& r) { return Reply::Code(0, r.SerializeAsString()); }

Reply AuthInitReplies::Maintenance(const std::map<std::string, std::string>& messages) {
    // Starting from an object keeps an empty map as {}; a default json value would dump as null.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [lang, text] : messages) j[lang] = text;
    return Reply::Code(2, j.dump());
}

struct AuthRoutes::State {
    mutable std::mutex mu;
    Reply next = AuthInitReplies::Ok(AuthInitReplies::Play());
    std::vector<proto::AuthInit> requests;
};

AuthRoutes::AuthRoutes(TestServer& server) : state_(std::make_shared<State>()) {
    // Nothing here unregisters the handler, so it holds only a weak reference and answers -1 once
    // the state is gone.
    std::weak_ptr<State> weak = state_;
    server.RouteFn("POST", INIT_PATH, [weak](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(-1);
        proto::AuthInit decoded;
        decoded.ParseFromString(req.body);
        std::lock_guard<std::mutex> lock(st->mu);
        st->requests.push_back(decoded);
        return st->next;
    });
}

AuthRoutes::~AuthRoutes() = default;

void AuthRoutes::SetInitReply(Reply reply) {
    std::lock_guard<std::mutex> lock(state_->mu);
    state_->next = std::move(reply);
}

std::vector<proto::AuthInit> AuthRoutes::InitRequests() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->requests;
}

} // namespace skarn::test
