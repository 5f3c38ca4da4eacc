#pragma once
// Command line of skarn-test-server: parses options, starts the server, writes the ports file and serves
// until SIGINT or SIGTERM. Returns the process exit code.
namespace skarn::test {
int RunServerCli(int argc, char** argv);
}
