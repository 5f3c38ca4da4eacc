#pragma once
// The test server's update-server file routes, unsigned (downloads carry no signature):
// - GET "/ota/<name>" serves a stored file, raw or as a zlib (RFC 1950) stream; other names under "/ota/"
//   answer 404. Any other path (image URLs and the like) can be stored with SetPath.
// - Counts the requests per path, and scripts failures per path: a 500 status, a reset mid-body (a body is
//   announced and the connection closed), a stall (until ReleaseStalled or Stop), a body cut and held open
//   (the first CUT_BYTES sent, the rest only after ReleaseStalled), or a 500 for the first N requests.
// - Two targets of one name: SetMirrorFile serves a file under "/mirror/<name>" beside "/ota/<name>".
// Thread-safe: the server calls the routes on its own threads while the test scripts them.
#include <memory>
#include <string>

#include "server/TestServer.h"

namespace skarn::test {

class FileRoutes {
public:
    enum class Failure { None, Status500, ResetMidBody, Stall, CutAndHold };
    // Bytes a CutAndHold reply sends before it holds (half of a shorter body).
    static constexpr int CUT_BYTES = 1000;

    explicit FileRoutes(TestServer& server);
    ~FileRoutes();
    FileRoutes(const FileRoutes&) = delete;
    FileRoutes& operator=(const FileRoutes&) = delete;

    // Stores `bytes` under "/ota/<name>"; `compress` serves them zlib-compressed.
    void SetFile(const std::string& name, const std::string& bytes, bool compress = false);
    void SetPath(const std::string& path, const std::string& bytes);
    static std::string OtaPath(const std::string& name) { return "/ota/" + name; }
    void SetMirrorFile(const std::string& name, const std::string& bytes) {
        SetPath(MirrorPath(name), bytes);
    }
    static std::string MirrorPath(const std::string& name) { return "/mirror/" + name; }
    // The server's HTTP base of the update-server files ("http://127.0.0.1:<port>/ota").
    std::string OtaBase() const;
    std::string Url(const std::string& path) const;

    int Count(const std::string& path) const;
    void Fail(const std::string& path, Failure failure);
    void FailFirst(const std::string& path, int n);

private:
    struct State;
    std::shared_ptr<State> state;
    TestServer& server;
};

// zlib (RFC 1950) compression of the bytes.
std::string ZlibCompress(const std::string& bytes);

} // namespace skarn::test
