#pragma once
// The developer's set-up panel of the "development" and "regulation" environments: choose the device
// identity and the game server, then start the log-in state with them.
// - Main thread only. Development: a typed host, the deployment's preset servers and the servers found by
//   LAN discovery; regulation: a grid of nine test accounts on the configured server, no discovery.
// - Test-account device ids and preset URLs come from the deployment file "setup/deployment", never from the
//   code. The device id is never logged.
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/config/ServerInfo.h"
#include "game/config/UserInfo.h"

namespace skarn {

class DiscoveryService;

class SetupState : public orn::State {
public:
    static constexpr const char* kID = "SetupState";
    static constexpr const char* DEPLOYMENT_PATH = "setup/deployment";

    struct Preset {
        std::string button;
        std::string name;
        std::string url;
        bool certs = false;
    };
    struct Deployment {
        std::vector<Preset> presets;
        std::vector<std::string> low, medium, high;
    };
    // Where discovery sends and binds; the defaults are the configuration's.
    struct DiscoveryOptions {
        int port;
        int startPort;
        std::string targetAddress = "255.255.255.255";
        std::string bindAddress = "0.0.0.0";
    };

    SetupState();
    explicit SetupState(DiscoveryOptions options);

    std::string ID() const override { return kID; }
    void OnStart() override;
    void OnEnd() override;
    void OnGUI() override;

    // Reads the deployment file (the data folder's copy first); missing or malformed gives no presets and
    // no accounts, with an error line.
    static Deployment LoadDeployment();
    // 1-253 characters of letters, digits, '.' and '-' (IPv4 literals among them).
    static bool IsValidServerAddress(const std::string& addr);

    ServerInfo CreateServerInfo(const std::string& name, const std::string& apiurl, bool httpCertsPro);
    UserInfo CreateUserInfo(const std::string& deviceId);
    void SetupServer(const ServerInfo& server, const UserInfo& user);

    const std::string& deviceId() const { return deviceId_; }
    const std::string& serverAddr() const { return serverAddr_; }
    DiscoveryService* discoveryService() const;

protected:
    // Whitelists the API host for HTTPS (the HTTP manager's list).
    virtual void AddToWhiteList(const std::string& apiurl);

private:
    void DrawPanels();
    void DrawRegulationPanels();
    void Connect();
    void LoginAccount(const std::vector<std::string>& tier, int index);

    DiscoveryOptions options_;
    std::string deviceId_;
    std::string serverAddr_;
    Deployment deployment_;
    bool discoveryAdded_ = false;
};

// Installs StartupFactories::setupState.
void InstallSetupStateFactory();

} // namespace skarn
