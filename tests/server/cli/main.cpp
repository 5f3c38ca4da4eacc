// skarn-test-server: the local request-API server for the run script and manual tries.
#include <memory>

#include "tests/server/ServerCli.h"
#include "tests/server/stream/StreamPeerSet.h"
#include "tests/server/world/LoginWorld.h"

namespace {

class DefaultWorld : public skarn::test::ServerWorld {
public:
    explicit DefaultWorld(skarn::test::TestServer& server) : host(server) {}
    std::map<std::string, int> StreamPorts() override { return host.Peers().Ports(); }
    skarn::test::LoginWorldHost host;
};

} // namespace

int main(int argc, char** argv) {
    std::vector<skarn::test::ServerWorldEntry> worlds = {
        {"default", "the log-in world: from \"/auth/init\" to the home state, with push and chat peers",
         [](skarn::test::TestServer& server) -> std::unique_ptr<skarn::test::ServerWorld> {
             auto w = std::make_unique<DefaultWorld>(server);
             if (!w->host.Start()) return nullptr;
             return w;
         }},
    };
    return skarn::test::RunServerCli(argc, argv, worlds);
}
