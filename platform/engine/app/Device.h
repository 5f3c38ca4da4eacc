#pragma once
// Device and system facts. Configured through HostConfig; tests change them through Device's setters.
// - Main thread for setters; getters read the current host.
// - The device id comes from the configuration, else a random id stored once under the persistent path.
// - Network interfaces come from the configuration when injected, else from the system.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace eng {

enum class PlatformKind : std::uint8_t { Desktop, Android, IPhone };
enum class NetworkReachability : std::uint8_t { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct NetworkInterfaceInfo {
    std::string name;
    std::vector<std::string> addresses; // textual IPv4/IPv6
    std::string macAddress;             // "" when unknown
    bool up = true;
    bool loopback = false;
};

struct DeviceFacts {
    std::string deviceUniqueIdentifier; // "" = random id stored once
    std::string deviceModel = "Headless";
    std::string deviceName = "headless";
    std::string operatingSystem = "Linux";
    std::string systemLanguage = "English";
    std::string graphicsDeviceName = "None";
    int graphicsMemorySize = 0; // MB
    int systemMemorySize = 4096; // MB
    int processorCount = 4;
    std::string processorType = "Headless CPU";
    int graphicsShaderLevel = 30; // shader model x 10
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    std::optional<std::vector<NetworkInterfaceInfo>> networkInterfaces; // unset = from the system
};

class Device {
public:
    static PlatformKind platform();
    static const std::string& deviceUniqueIdentifier();
    static const std::string& deviceModel();
    static const std::string& deviceName();
    static const std::string& operatingSystem();
    static const std::string& systemLanguage();
    static const std::string& graphicsDeviceName();
    static int graphicsMemorySize();
    static int systemMemorySize();
    static int processorCount();
    static NetworkReachability internetReachability();
    static std::vector<NetworkInterfaceInfo> NetworkInterfaces();

    static void SetReachability(NetworkReachability r);
    static void SetNetworkInterfaces(std::optional<std::vector<NetworkInterfaceInfo>> list);
    static void SetSystemLanguage(std::string lang);
    static DeviceFacts& Facts(); // the current host's facts, for tests and set-up
};

} // namespace eng
