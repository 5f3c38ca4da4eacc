/*
 * Serves stored bytes by path and misbehaves on request, for testing downloads. SetPath stores a
 * body and, the first time, adds a route for it; each request then runs Answer, which counts it,
 * applies any scripted failure and otherwise returns the body. Bodies, counts and failures share
 * one mutex, so a test can change them between requests without touching the routes.
 */
#include "server/files/FileRoutes.h"

#include <zlib.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

namespace skarn::test {

std::string ZlibCompress(const std::string& bytes) {
    // len starts as the worst-case size and compress2 overwrites it with the real one, to which
    // the buffer is then cut. Empty input still gives a non-empty stream.
    uLongf len = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(len, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uLong>(bytes.size()), Z_DEFAULT_COMPRESSION);
    out.resize(len);
    return out;
}

struct FileRoutes::State {
    mutable std::mutex mu;
    std::map<std::string, std::string> bodies;
    std::map<std::string, int> counts;
    std::map<std::string, Failure> failures;
    std::map<std::string, int> failFirst;
    std::set<std::string> routed;

    Reply Answer(const std::string& path) {
        std::lock_guard<std::mutex> lk(mu);
        ++counts[path];
        Reply r = Reply::Raw(200, {});
        r.skipSignature = true;
        auto ff = failFirst.find(path);
        // Takes precedence over the lasting failure: with 2 set, requests one and two get 500 and
        // the third goes on to the checks below.
        if (ff != failFirst.end() && ff->second > 0) {
            --ff->second;
            r.status = 500;
            return r;
        }
        auto f = failures.find(path);
        const Failure fail = f == failures.end() ? Failure::None : f->second;
        if (fail == Failure::Status500) {
            r.status = 500;
            return r;
        }
        auto b = bodies.find(path);
        if (b == bodies.end()) {
            r.status = 404;
            return r;
        }
        r.rawBody = b->second;
        if (fail == Failure::ResetMidBody) r.drop = true;
        if (fail == Failure::Stall) r.stall = true;
        // Measured on the stored bytes, after any compression: 5000 bytes are cut at 1000, and 600
        // at 300.
        if (fail == Failure::CutAndHold)
            r.cutAt = std::min(CUT_BYTES, static_cast<int>(r.rawBody.size() / 2));
        return r;
    }
};

FileRoutes::FileRoutes(TestServer& srv) : state(std::make_shared<State>()), server(srv) {
    Reply missing = Reply::Raw(404, {});
    missing.skipSignature = true;
    server.RoutePrefix("GET", "/ota/", missing);
}

FileRoutes::~FileRoutes() = default;

std::string FileRoutes::OtaBase() const {
    return server.HttpUrl() + "/ota";
}
// Joins the two as they are, so path must begin with a slash.
std::string FileRoutes::Url(const std::string& path) const {
    return server.HttpUrl() + path;
}

void FileRoutes::SetFile(const std::string& name, const std::string& bytes, bool compress) {
    SetPath(OtaPath(name), compress ? ZlibCompress(bytes) : bytes);
}

void FileRoutes::SetPath(const std::string& path, const std::string& bytes) {
    bool route = false;
    {
        std::lock_guard<std::mutex> lk(state->mu);
        state->bodies[path] = bytes;
        // True only the first time a path is stored; later calls just replace the body, which the
        // existing route looks up afresh.
        route = state->routed.insert(path).second;
    }
    // The route is added with mu released, because Answer needs mu on the server's threads.
    if (!route) return;
    std::weak_ptr<State> weak = state;
    server.RouteFn("GET", path, [weak, path](const RecordedRequest&) {
        auto st = weak.lock();
        if (!st) {
            Reply r = Reply::Raw(404, {});
            r.skipSignature = true;
            return r;
        }
        return st->Answer(path);
    });
}

// Requests for "/ota/" names never stored get the fixed 404 and are not counted.
int FileRoutes::Count(const std::string& path) const {
    std::lock_guard<std::mutex> lk(state->mu);
    auto it = state->counts.find(path);
    return it == state->counts.end() ? 0 : it->second;
}

// Lasts for all later requests of the path until replaced; Failure::None ends it.
void FileRoutes::Fail(const std::string& path, Failure failure) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->failures[path] = failure;
}

// Sets the number still to fail, replacing what was left; 0 ends it.
void FileRoutes::FailFirst(const std::string& path, int n) {
    std::lock_guard<std::mutex> lk(state->mu);
    state->failFirst[path] = n;
}

} // namespace skarn::test
