#pragma once
// Command line of skarn-test-server: parses options, starts the server, writes the ports file and serves
// until SIGINT or SIGTERM. Returns the process exit code.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orn::cli {
class CommandLine;
}

namespace skarn::test {

class TestServer;

// A scripted world the server can serve (`--world <name>`): it owns its stream peers.
class ServerWorld {
public:
    virtual ~ServerWorld() = default;
    // {"push","chat","stage"} ports.
    virtual std::map<std::string, int> StreamPorts() = 0;
    // The metadata blobs it serves as (name, bytes); the data checks read them.
    virtual std::vector<std::pair<std::string, std::string>> MetadataBlobs() { return {}; }
    // Limits the run scripts give the client, worked out from the world's own times (name -> seconds).
    virtual std::map<std::string, int> ClientLimits() { return {}; }
};

struct ServerWorldEntry {
    std::string name;
    std::string help;
    // Builds and starts the world over the started server; null when it could not start.
    std::function<std::unique_ptr<ServerWorld>(TestServer& server)> make;
};

// `options` adds the program's own options (a world's match settings) to the table after the common ones.
int RunServerCli(int argc, char** argv, const std::vector<ServerWorldEntry>& worlds = {},
                 const std::function<void(orn::cli::CommandLine&)>& options = {});

} // namespace skarn::test
