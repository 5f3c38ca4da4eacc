#pragma once
// The bridge to the publisher SDK: a behaviour on its own persistent object "MarloSDKProxy" that obtains
// the SDK singleton ("games.tavo.skarn.MarloSDKProxy".getInstance), registers the listener with it,
// forwards the game's calls by method name and lets the listener dispatch once a frame.
// - Main thread only. Instance() makes the proxy on first use and again after its object was destroyed
//   (a new proxy comes with a new listener; what the old one had queued is dropped).
// - Without the singleton the proxy stays not running and has no listener: every forwarding call logs
//   "publisher sdk not available" with its method and returns "" or nothing.
// - Tokens and the device answers are never logged.
#include <memory>
#include <string>
#include <string_view>

#include "game/services/MarloLoginType.h"
#include "platform/android/JavaClass.h"
#include "platform/engine/scene/Component.h"

namespace skarn {

class MarloSDKListener;

class MarloSDKProxy : public eng::Behaviour {
public:
    static constexpr const char* JAVA_CLASS = "games.tavo.skarn.MarloSDKProxy";
    static constexpr const char* OBJECT_NAME = "MarloSDKProxy";

    static MarloSDKProxy& Instance();
    // The live proxy or null; makes nothing.
    static MarloSDKProxy* Existing();

    void OnCreate() override;
    void Update() override;
    void OnDestroy() override;

    bool Running() const { return running_; }
    // Null when the singleton could not be obtained.
    const std::shared_ptr<MarloSDKListener>& Listener() const { return listener_; }

    void StartLogin(MarloLoginType ty);
    void SwitchOrLinkAccount();
    void StartIdCertification();
    void ShowTerms();
    void ShowPrivacy();
    void ShowCustomService();
    std::string GetChannelID();
    // AppDef::AppId when the SDK answers nothing.
    std::string GetAppName();
    std::string getAndroidId();
    std::string getOSVersion();
    std::string getDeviceModel();
    std::string getGoogleAdId();

private:
    eng::JavaCallResult Call(std::string_view method, std::initializer_list<eng::JavaValue> args = {});
    std::string CallString(std::string_view method);

    bool created_ = false;
    bool running_ = false;
    eng::JavaObject plugin_;
    std::shared_ptr<MarloSDKListener> listener_;
};

} // namespace skarn
