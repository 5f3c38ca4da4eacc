/*
 * Runs the test server as a program. The options and the optional config file fill a
 * TestServerConfig and a push token; then the HTTP side starts, followed by either the chosen
 * world or the plain stream peers. Their ports are gathered in one JSON object that goes to the
 * ports file and to stdout. The main thread then waits for a stop signal and takes everything
 * down, the server last.
 */
#include "server/ServerCli.h"

#include "framework/core/cli/CommandLine.h"
#include "framework/core/log/TextUtil.h"
#include "server/TestServer.h"
#include "server/stream/StreamPeerSet.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <string>

namespace skarn::test {
namespace {

std::string Trim(const std::string& s) {
    return std::string(orn::Trim(s, " \t\r\n"));
}

// False means the file could not be opened. Lines without "=" and unknown keys are skipped, a
// repeated key keeps its last value, and keys not given leave conf as it was.
bool ReadConfig(const std::string& path, TestServerConfig& conf, std::string& pushToken) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        // "#" counts only at the start of a line: "version=1 # x" gives the value "1 # x".
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first "=", so "secret = a=b" gives the value "a=b".
        size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (key == "secret") conf.secret = value;
        if (key == "version") conf.version = value;
        if (key == "push_token") pushToken = value;
    }
    return true;
}

// The result points into worlds and is valid only as long as that vector is unchanged.
const ServerWorldEntry* FindWorld(const std::vector<ServerWorldEntry>& worlds, const std::string& name) {
    for (const auto& w : worlds)
        if (w.name == name) return &w;
    return nullptr;
}

} // namespace

// Exit codes: 0 after help or a normal stop, 2 for bad options, 1 when the config, a start or the
// ports file fails.
int RunServerCli(int argc, char** argv, const std::vector<ServerWorldEntry>& worlds,
                 const std::function<void(orn::cli::CommandLine&)>& options) {
    std::string configPath, portsOut, worldName;
    std::vector<std::string> worldNames;
    for (const auto& w : worlds)
        worldNames.push_back(w.name);
    orn::cli::CommandLine cl("skarn-test-server", "[options]");
    cl.Text("--config", "FILE", "key=value lines (\"#\" starts a comment): secret, version, push_token",
            configPath)
        .Text("--ports-out", "FILE",
              "write {\"http\",\"https\",\"push\",\"chat\",\"stage\"} ports once listening, and the "
              "world's limits for the client (\"client_match_seconds\": its match time-out)",
              portsOut);
    if (!worlds.empty())
        cl.Choice("--world", "NAME", "serve a scripted world (see below) with its own stream peers",
                  worldName, worldNames);
    cl.Notes(
        "Serves the request API and the push, chat and stage streams on 127.0.0.1 (ephemeral ports) until "
        "SIGINT or SIGTERM.");
    if (options) options(cl);
    if (!worlds.empty()) {
        std::string text = "worlds:";
        for (const auto& w : worlds)
            text += "\n  " + w.name + ": " + w.help;
        cl.Notes(text);
    }
    const orn::cli::CommandLine::Result parsed = cl.Parse(argc, argv);
    if (parsed.kind == orn::cli::CommandLine::Result::Kind::Help) {
        std::cout << cl.Help();
        return 0;
    }
    if (!parsed.Ok()) {
        std::cerr << parsed.error << "\n";
        return 2;
    }
    TestServerConfig conf;
    std::string pushToken;
    if (!configPath.empty() && !ReadConfig(configPath, conf, pushToken)) {
        std::cerr << "cannot read config file: " << configPath << "\n";
        return 1;
    }
    if (conf.secret.empty()) {
        std::cerr << "warning: no secret configured, signatures are not checked\n";
    }

    // Block the stop signals before any thread starts, so only sigwait below sees them.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // Threads inherit this mask when they are created. Unblocked, either signal would end the
    // process by its default action and skip the ordered stop below.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);

    TestServer server(conf);
    if (!server.Start()) {
        std::cerr << "cannot start the server\n";
        return 1;
    }
    // Declared after server, so an early return destroys the world first, while the server it was
    // built over still exists.
    std::unique_ptr<ServerWorld> world;
    StreamPeerSet streams({}, {}, pushToken);
    nlohmann::json ports = {{"http", server.HttpPort()}, {"https", server.HttpsPort()}};
    if (!worldName.empty()) {
        // worldName must be a listed name here, since the entry is used directly; the option was
        // given just those names.
        world = FindWorld(worlds, worldName)->make(server);
        if (!world) {
            std::cerr << "cannot start the world: " << worldName << "\n";
            server.Stop();
            return 1;
        }
        for (const auto& [name, port] : world->StreamPorts())
            ports[name] = port;
        for (const auto& [name, seconds] : world->ClientLimits())
            ports[name] = seconds;
    } else {
        if (!streams.Start()) {
            std::cerr << "cannot start the stream peers\n";
            server.Stop();
            return 1;
        }
        for (const auto& [name, port] : streams.Ports())
            ports[name] = port;
    }
    if (!portsOut.empty()) {
        // Written under another name and then renamed, so a script polling for portsOut does not
        // see a half-written file. The inner block closes the stream before the rename.
        std::string tmp = portsOut + ".tmp";
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << ports.dump() << "\n";
            if (!out) {
                std::cerr << "cannot write ports file: " << portsOut << "\n";
                return 1;
            }
        }
        std::rename(tmp.c_str(), portsOut.c_str());
    }
    std::cout << "test server listening: " << ports.dump() << std::endl;
    int sig = 0;
    // A stop signal that came during start-up is still pending and ends this wait at once.
    sigwait(&set, &sig);
    std::cout << "test server stopping" << std::endl;
    world.reset();
    streams.Stop();
    server.Stop();
    return 0;
}

} // namespace skarn::test
