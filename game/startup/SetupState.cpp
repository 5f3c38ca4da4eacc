/*
 * Draws an immediate-mode panel for picking a device id and a game server, and turns the pick into
 * a ServerInfo and a UserInfo. OnStart loads the remembered values and the deployment file, and
 * OnGUI draws one of two layouts from them. The connecting buttons end in SetupServer, which
 * builds the log-in state through StartupFactories and makes it active. That switch may end this
 * state, so the draw methods return straight after a click. The chosen host and device id stay in
 * Prefs as the next start's defaults.
 */
#include "game/startup/SetupState.h"

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/net/http/HttpMgr.h"
#include "game/config/AppDef.h"
#include "game/config/StartupFactories.h"
#include "game/startup/DiscoveryService.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/debug/ImmediateGui.h"

namespace skarn {

namespace {

using Gui = eng::ImmediateGui;

std::string PrefKey(const char* suffix) {
    return AppDef::AppId + suffix;
}

// Slots keep their position: a non-string entry becomes an empty string instead of being dropped,
// so ["a", 5, "c"] gives {"a", "", "c"} and the third button still means "c". LoginAccount turns
// the empty slot down.
std::vector<std::string> Accounts(const nlohmann::json& accounts, const char* tier) {
    std::vector<std::string> out;
    // contains must be tested before the lookup, because operator[] on a const json needs the key
    // to exist.
    if (!accounts.is_object() || !accounts.contains(tier) || !accounts[tier].is_array()) return out;
    for (const auto& v : accounts[tier])
        out.push_back(v.is_string() ? v.get<std::string>() : std::string());
    return out;
}

// Takes the style by value, so the shared skin keeps its own font size.
eng::GuiStyle Sized(eng::GuiStyle s, int fontSize) {
    s.fontSize = fontSize;
    return s;
}

} // namespace

SetupState::SetupState() : SetupState(DiscoveryOptions{AppDef::DiscoveryPort, AppDef::DiscoveryClientPort}) {}

SetupState::SetupState(DiscoveryOptions options) : options_(std::move(options)) {}

SetupState::Deployment SetupState::LoadDeployment() {
    Deployment d;
    orn::TextAsset* asset = orn::BuiltinText::Load(DEPLOYMENT_PATH);
    if (asset == nullptr) {
        orn::Logger::LogError("no deployment file:{0}", DEPLOYMENT_PATH);
        return d;
    }
    // With exceptions off, bad text gives a discarded value, which fails the is_object test below.
    // The parsed tree owns its strings, so the asset can be unloaded at once.
    nlohmann::json j = nlohmann::json::parse(asset->text, nullptr, false);
    orn::BuiltinText::Unload(DEPLOYMENT_PATH);
    if (!j.is_object()) {
        orn::Logger::LogError("bad deployment file:{0}", DEPLOYMENT_PATH);
        return d;
    }
    if (j.contains("presets") && j["presets"].is_array()) {
        for (const auto& p : j["presets"]) {
            if (!p.is_object()) continue;
            Preset preset;
            preset.button = p.value("button", std::string());
            preset.name = p.value("name", std::string());
            preset.url = p.value("url", std::string());
            preset.certs = p.value("certs", false);
            // An entry without a button label is dropped. One without a URL is kept, since
            // DrawPanels decides about it.
            if (!preset.button.empty()) d.presets.push_back(std::move(preset));
        }
    }
    // Whatever type "accounts" has, it is handed on as it is; Accounts checks the shape and gives
    // empty tiers for a non-object.
    const nlohmann::json accounts = j.value("accounts", nlohmann::json::object());
    d.low = Accounts(accounts, "low");
    d.medium = Accounts(accounts, "medium");
    d.high = Accounts(accounts, "high");
    return d;
}

// ':' and '/' are refused, so a typed scheme or port fails here; Connect adds its own.
bool SetupState::IsValidServerAddress(const std::string& addr) {
    if (addr.empty() || addr.size() > 253) return false;
    for (char c : addr) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-';
        if (!ok) return false;
    }
    return true;
}

void SetupState::OnStart() {
    auto svc = std::make_unique<DiscoveryService>(options_.port, options_.startPort, AppDef::AppId);
    // Both addresses are set before AddService, because the move below hands the service over to
    // the manager.
    svc->TargetAddress = options_.targetAddress;
    svc->BindAddress = options_.bindAddress;
    // Outside development the service stays idle (no socket, no timers).
    discoveryAdded_ = orn::App::GameMgr().AddService(std::move(svc)) != nullptr;
    deviceId_ = eng::Prefs::GetString(PrefKey(".device_id"), orn::SysUtil::DeviceId());
    serverAddr_ = eng::Prefs::GetString(PrefKey(".server_ip"), AppDef::ServerUrl);
    deployment_ = LoadDeployment();
    orn::State::OnStart();
}

// Removes the service only if OnStart managed to add it, and clears the flag so that a second call
// does nothing. The application or its manager may already be gone by then.
void SetupState::OnEnd() {
    if (discoveryAdded_) {
        if (orn::App* app = orn::App::Instance(); app != nullptr && app->GetGameMgr() != nullptr)
            app->GetGameMgr()->RemoveService("DiscoveryService");
        discoveryAdded_ = false;
    }
    orn::State::OnEnd();
}

// Looked up on each call instead of being kept, so no stale pointer remains after the service is
// removed.
DiscoveryService* SetupState::discoveryService() const {
    orn::App* app = orn::App::Instance();
    if (app == nullptr || app->GetGameMgr() == nullptr) return nullptr;
    return dynamic_cast<DiscoveryService*>(app->GetGameMgr()->GetService("DiscoveryService"));
}

void SetupState::OnGUI() {
    if (AppDef::Env == "regulation") {
        DrawRegulationPanels();
    } else {
        DrawPanels();
    }
}

// Fills only the name, the API URL and the certificate flag; the other URLs keep their defaults.
// As a side effect the bare host is stored as the next start's typed address.
ServerInfo SetupState::CreateServerInfo(const std::string& name, const std::string& apiurl,
                                        bool httpCertsPro) {
    ServerInfo info;
    info.name = name;
    info.apiurl = apiurl;
    info.httpCertsPro = httpCertsPro;
    std::string host = apiurl;
    for (const std::string scheme : {"https://", "http://"}) {
        for (auto p = host.find(scheme); p != std::string::npos; p = host.find(scheme))
            host.erase(p, scheme.size());
    }
    // The cut works only once the scheme is gone, as "https:" has a colon of its own: "host:8008"
    // gives "host". Without a colon, find returns npos and the whole text stays.
    host = host.substr(0, host.find(':'));
    eng::Prefs::SetString(PrefKey(".server_ip"), host);
    return info;
}

// Stores the id as well, so a test account picked through LoginAccount becomes the device id
// loaded at the next start.
UserInfo SetupState::CreateUserInfo(const std::string& deviceId) {
    UserInfo user;
    user.deviceId = deviceId;
    eng::Prefs::SetString(PrefKey(".device_id"), deviceId);
    return user;
}

// The API host is whitelisted before the log-in state exists, so that state's first request
// already finds it in the list.
void SetupState::SetupServer(const ServerInfo& server, const UserInfo& user) {
    orn::Logger::LogMsg("connect to server:name:{0},api:{1},push:{2},chat:{3},stage:{4},ota:{5}", server.name,
                        server.apiurl, server.pushurl, server.chaturl, server.stageurl, server.otaurl);
    if (server.httpCertsPro) AddToWhiteList(server.apiurl);
    if (!StartupFactories::loginState) {
        orn::Logger::LogError("SetupServer not available");
        return;
    }
    std::unique_ptr<orn::State> login = StartupFactories::loginState(server, user);
    if (!login) return;
    // Read now, because the move into AddState leaves login empty.
    const std::string id = login->ID();
    orn::GameMgr& gm = orn::App::GameMgr();
    // A log-in state left from an earlier attempt gives way to the new one.
    if (gm.GetState(id) != nullptr && &gm.GetActiveState() != gm.GetState(id)) gm.RemoveState(id);
    // A refused add leaves the active state as it was.
    if (gm.AddState(std::move(login)) == nullptr) return;
    gm.SetActiveState(id);
}

void SetupState::AddToWhiteList(const std::string& apiurl) {
    orn::App* app = orn::App::Instance();
    if (auto* http = app != nullptr ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr)
        http->AddHostToWhiteList(apiurl);
}

// Builds all addresses from one host: "host" gives an HTTPS API on port 8008, push on 6008, chat
// on 5008 and stage on 3108, the last three without a scheme.
void SetupState::Connect() {
    if (!IsValidServerAddress(serverAddr_)) {
        orn::Logger::LogError("invalid server address:{0}", serverAddr_);
        return;
    }
    ServerInfo info;
    info.name = "manual";
    info.apiurl = "https://" + serverAddr_ + ":8008";
    info.pushurl = serverAddr_ + ":6008";
    info.chaturl = serverAddr_ + ":5008";
    info.stageurl = serverAddr_ + ":3108";
    info.httpCertsPro = false;
    eng::Prefs::SetString(PrefKey(".server_ip"), serverAddr_);
    eng::Prefs::Save();
    SetupServer(info, CreateUserInfo(deviceId_));
}

void SetupState::DrawPanels() {
    const eng::GuiSkin& skin = Gui::skin();
    const eng::GuiStyle button = Sized(skin.button, 24);
    const eng::GuiStyle label = Sized(skin.label, 24);
    const eng::GuiStyle field = Sized(skin.textField, 24);
    const float w = static_cast<float>(eng::Screen::width());
    const float h = static_cast<float>(eng::Screen::height());
    Gui::BeginArea(eng::Rect(100, 100, w - 200, h - 200));
    Gui::FlexibleSpace();

    Gui::BeginHorizontal();
    Gui::Label(eng::Rect(0, 0, 100, 64), "DeviceId", &label);
    // The field returns the edited text on each draw. It is only held in memory here;
    // CreateUserInfo stores it once a connection starts.
    deviceId_ = Gui::TextField(eng::Rect(0, 0, 384, 64), deviceId_, &field);
    if (Gui::Button(eng::Rect(0, 0, 128, 64), "Generate", &button)) {
        deviceId_ = orn::SysUtil::CreateGUID();
        // A generated id is stored at once, without waiting for a connection.
        eng::Prefs::SetString(PrefKey(".device_id"), deviceId_);
        return;
    }
    Gui::EndHorizontal();

    Gui::BeginHorizontal();
    Gui::Label(eng::Rect(0, 0, 100, 64), "Server Ip", &label);
    serverAddr_ = Gui::TextField(eng::Rect(0, 0, 384, 64), serverAddr_, &field);
    if (Gui::Button(eng::Rect(0, 0, 128, 64), "Connect", &button)) {
        Connect();
        return;
    }
    Gui::EndHorizontal();

    Gui::BeginHorizontal();
    for (const Preset& p : deployment_.presets) {
        // The label "Default" is a keyword: that preset takes the configured server URL and its
        // own url is ignored. Other presets without a URL get no button.
        const std::string url = p.button == "Default" ? AppDef::ServerUrl : p.url;
        if (url.empty()) continue;
        if (Gui::Button(eng::Rect(0, 0, 180, 64), p.button, &button)) {
            ServerInfo info = CreateServerInfo(p.name, url, p.certs);
            SetupServer(info, CreateUserInfo(deviceId_));
            return;
        }
    }
    Gui::EndHorizontal();

    Gui::BeginHorizontal();
    if (DiscoveryService* disc = discoveryService()) {
        // Copied: the click may end this state and with it the service.
        std::vector<ServerInfo> found;
        for (const auto& [ip, info] : disc->ServerMap())
            found.push_back(info);
        for (const ServerInfo& info : found) {
            if (Gui::Button(eng::Rect(0, 0, 180, 64), info.name, &button)) {
                // Goes past CreateServerInfo, so a discovered server does not replace the stored
                // address.
                SetupServer(info, CreateUserInfo(deviceId_));
                return;
            }
        }
    }
    Gui::EndHorizontal();

    Gui::FlexibleSpace();
    Gui::EndArea();
}

void SetupState::LoginAccount(const std::vector<std::string>& tier, int index) {
    // A copy, because SetupServer may end this state and with it the tier. With two ids, the third
    // button passes index 2, which is out of range and gives an empty id.
    const std::string id = index < static_cast<int>(tier.size()) ? tier[static_cast<std::size_t>(index)] : "";
    if (id.empty()) {
        orn::Logger::LogWarning("no test account configured");
        return;
    }
    ServerInfo info = CreateServerInfo("default", AppDef::ServerUrl, false);
    SetupServer(info, CreateUserInfo(id));
}

void SetupState::DrawRegulationPanels() {
    const int sw = eng::Screen::width();
    const int sh = eng::Screen::height();
    float cw = 240, ch = 100;
    int font = 40;
    if (sw < 1024) {
        cw = 180;
        ch = 75;
        font = 30;
    } else if (sw > 1920) {
        cw = 300;
        ch = 125;
        font = 50;
    }
    const eng::GuiStyle button = Sized(Gui::skin().button, font);
    const float aw = cw * 4;
    const float ah = ch * 5;
    // The area is four cells by five for a grid of three by three, and the flexible spaces share
    // the rest. At a width of 1280 the cells are 240 by 100, the area is 960 by 500 and its left
    // edge is at (1280 - 960) / 2 = 160.
    Gui::BeginArea(eng::Rect((static_cast<float>(sw) - aw) / 2, (static_cast<float>(sh) - ah) / 2, aw, ah));
    struct Row {
        const char* label;
        const std::vector<std::string>* ids;
    };
    const Row rows[] = {
        {"初级账号", &deployment_.low}, {"中级账号", &deployment_.medium}, {"高级账号", &deployment_.high}};
    for (const Row& row : rows) {
        Gui::BeginHorizontal();
        for (int n = 1; n <= 3; ++n) {
            if (Gui::Button(eng::Rect(0, 0, cw, ch), std::string(row.label) + std::to_string(n), &button)) {
                // Labels count from 1 and the account list from 0.
                LoginAccount(*row.ids, n - 1);
                return;
            }
            Gui::FlexibleSpace();
        }
        Gui::EndHorizontal();
        Gui::FlexibleSpace();
    }
    Gui::EndArea();
}

void InstallSetupStateFactory() {
    StartupFactories::setupState = []() -> std::unique_ptr<orn::State> {
        return std::make_unique<SetupState>();
    };
}

} // namespace skarn
