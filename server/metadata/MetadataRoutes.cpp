/*
 * Answers metadata requests from an ordered store and leaves out the data when the client's hash
 * shows it is up to date. The bulk route is added once by the constructor and walks the whole
 * store; each name gets its own route when SetBlob first stores it. Both handlers look up the
 * current store at each request, so a test can change blobs or script failures while the server
 * runs. One mutex guards it all.
 */
#include "server/metadata/MetadataRoutes.h"

#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "protocol/login.pb.h"

namespace skarn::test {

namespace {
// The closing slash lets a name be appended directly, and keeps the bulk path below from matching
// this prefix.
const char* const kRefreshPrefix = "/metadata/refresh/";
const char* const kRefreshAll = "/metadata/refresh-all";
} // namespace

struct MetadataRoutes::State {
    std::mutex mu;
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> blobs; // store order
    // A name stays here after RemoveBlob, as its route does, so storing it again adds no second
    // route.
    std::set<std::string> routed;
    std::int32_t failRefresh = 0;
    std::int32_t failRefreshAll = 0;

    // The caller holds mu; the pointer is good only until blobs changes.
    const std::pair<std::string, std::string>* Find(const std::string& name) const {
        for (const auto& b : blobs) {
            if (b.first == name) return &b.second;
        }
        return nullptr;
    }
};

namespace {

Reply Answer(const google::protobuf::MessageLite& msg) {
    std::string out;
    msg.SerializeToString(&out);
    return Reply::Code(0, std::move(out));
}

} // namespace

MetadataRoutes::MetadataRoutes(TestServer& server) : state(std::make_shared<State>()), server(server) {
    // Names never stored fall through to this prefix route; stored names get their own, newer route.
    server.RoutePrefix("GET", kRefreshPrefix, Reply::Code(WERR_METADATA_UNKNOWN));
    std::weak_ptr<State> weak = state;
    server.RouteFn("POST", kRefreshAll, [weak](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(WERR_METADATA_UNKNOWN);
        proto::MetadataInfoAllReq ask;
        // Parsed before the scripted failure is looked at, so a malformed body gets -1 even while
        // one is set.
        if (!ask.ParseFromString(req.body)) return Reply::Code(-1);
        std::lock_guard<std::mutex> lk(st->mu);
        if (st->failRefreshAll != 0) return Reply::Code(st->failRefreshAll);
        proto::MetadataInfoAllResp resp;
        for (const auto& [name, blob] : st->blobs) {
            // Null when the request does not list this name. If it is listed twice, the last hash
            // counts.
            const std::string* askedHash = nullptr;
            for (const auto& m : ask.metadatalist()) {
                if (m.name() == name) askedHash = &m.hash();
            }
            auto* info = resp.add_metadatalist();
            info->set_name(name);
            info->set_hash(blob.first);
            // With a/h1 and b/h2 stored and a request listing only a/h1, a comes back without data
            // and b with it.
            if (!askedHash || *askedHash != blob.first) info->set_data(blob.second);
        }
        return Answer(resp);
    });
}

MetadataRoutes::~MetadataRoutes() = default;

// Storing a name again replaces its hash and bytes in place: after a, b, a the order is still a,
// b.
void MetadataRoutes::SetBlob(const std::string& name, const std::string& hash, const std::string& bytes) {
    bool route = false;
    {
        std::lock_guard<std::mutex> lk(state->mu);
        bool found = false;
        for (auto& b : state->blobs) {
            if (b.first == name) {
                b.second = {hash, bytes};
                found = true;
            }
        }
        if (!found) state->blobs.push_back({name, {hash, bytes}});
        route = state->routed.insert(name).second;
    }
    // Past this point mu is free, which the handlers need on the server's threads.
    if (!route) return;
    std::weak_ptr<State> weak = state;
    server.RouteFn("GET", kRefreshPrefix + name, [weak, name](const RecordedRequest& req) {
        auto st = weak.lock();
        if (!st) return Reply::Code(WERR_METADATA_UNKNOWN);
        std::lock_guard<std::mutex> lk(st->mu);
        if (st->failRefresh != 0) return Reply::Code(st->failRefresh);
        const auto* blob = st->Find(name);
        // Reached after RemoveBlob, since the route outlives the blob.
        if (!blob) return Reply::Code(WERR_METADATA_UNKNOWN);
        proto::MetadataInfoResp resp;
        resp.set_name(name);
        resp.set_hash(blob->first);
        auto it = req.query.find("hash");
        // A request without a hash gets the data, as one with a different hash does.
        if (it == req.query.end() || it->second != blob->first) resp.set_data(blob->second);
        return Answer(resp);
    });
}

void MetadataRoutes::RemoveBlob(const std::string& name) {
    std::lock_guard<std::mutex> lk(state->mu);
    for (auto it = state->blobs.begin(); it != state->blobs.end(); ++it) {
        if (it->first == name) {
            state->blobs.erase(it);
            // Names are unique, so one erase is enough; it also invalidates the iterator, so the
            // loop must end here.
            return;
        }
    }
}

std::vector<std::pair<std::string, std::string>> MetadataRoutes::Blobs() const {
    std::lock_guard<std::mutex> lk(state->mu);
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& b : state->blobs)
        out.emplace_back(b.first, b.second.second);
    return out;
}

// Covers every name that has been stored, even if since removed; other names keep the fixed prefix
// answer.
void MetadataRoutes::FailRefresh(std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->failRefresh = code;
}

void MetadataRoutes::FailRefreshAll(std::int32_t code) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->failRefreshAll = code;
}

} // namespace skarn::test
