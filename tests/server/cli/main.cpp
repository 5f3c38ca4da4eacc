// skarn-test-server: the local request-API server for the run script and manual tries.
#include "tests/server/ServerCli.h"

int main(int argc, char** argv) {
    return skarn::test::RunServerCli(argc, argv);
}
