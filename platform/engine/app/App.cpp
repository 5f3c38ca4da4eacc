// Paths, device facts and application calls of the current host.
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include "platform/engine/app/Application.h"
#include "platform/engine/app/Device.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/host/HostImpl.h"

namespace eng {

// These getters return references into the current host's state, not copies, so a caller that may
// outlive that host must copy the string.
const std::string& Paths::rootPath() { return CurrentImpl().rootPath; }
const std::string& Paths::persistentDataPath() { return CurrentImpl().persistentPath; }
const std::string& Paths::temporaryCachePath() { return CurrentImpl().cachePath; }
const std::string& Paths::dataPath() { return CurrentImpl().dataPath; }
const std::string& Paths::packageArchivePath() { return CurrentImpl().packagePath; }
const std::string& Paths::streamingAssetsPath() { return CurrentImpl().streamingPath; }

// A constant, not one of the configurable facts; Application::platform() repeats it, so the two
// must change together.
PlatformKind Device::platform() { return PlatformKind::Desktop; }
const std::string& Device::deviceUniqueIdentifier() { return CurrentImpl().device.deviceUniqueIdentifier; }
const std::string& Device::deviceModel() { return CurrentImpl().device.deviceModel; }
const std::string& Device::deviceName() { return CurrentImpl().device.deviceName; }
const std::string& Device::operatingSystem() { return CurrentImpl().device.operatingSystem; }
const std::string& Device::systemLanguage() { return CurrentImpl().device.systemLanguage; }
const std::string& Device::graphicsDeviceName() { return CurrentImpl().device.graphicsDeviceName; }
int Device::graphicsMemorySize() { return CurrentImpl().device.graphicsMemorySize; }
int Device::systemMemorySize() { return CurrentImpl().device.systemMemorySize; }
int Device::processorCount() { return CurrentImpl().device.processorCount; }
NetworkReachability Device::internetReachability() { return CurrentImpl().device.reachability; }
// Writes through this reference show in the getters at once, since they read the same struct.
DeviceFacts& Device::Facts() { return CurrentImpl().device; }
void Device::SetReachability(NetworkReachability r) { CurrentImpl().device.reachability = r; }
// An empty optional brings back the system query, while an empty vector is an injected answer of
// no interfaces.
void Device::SetNetworkInterfaces(std::optional<std::vector<NetworkInterfaceInfo>> list)
{
    CurrentImpl().device.networkInterfaces = std::move(list);
}
void Device::SetSystemLanguage(std::string lang) { CurrentImpl().device.systemLanguage = std::move(lang); }

std::vector<NetworkInterfaceInfo> Device::NetworkInterfaces()
{
    const DeviceFacts& f = CurrentImpl().device;
    // Tests the optional, not the vector, so an injected empty list still wins over the system.
    if (f.networkInterfaces)
        return *f.networkInterfaces;
    std::vector<NetworkInterfaceInfo> out;
    ifaddrs* list = nullptr;
    // A failed query looks to the caller like a machine without interfaces; there is no list to
    // free on this path.
    if (getifaddrs(&list) != 0)
        return out;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        // Looked up anew for each entry, because push_back below may move the elements and leave
        // an older pointer dangling.
        NetworkInterfaceInfo* info = nullptr;
        for (auto& i : out)
            if (i.name == a->ifa_name)
                info = &i;
        if (!info) {
            out.push_back({});
            info = &out.back();
            info->name = a->ifa_name;
            // The flags come from the first entry with this name; later entries only add
            // addresses.
            info->up = (a->ifa_flags & IFF_UP) != 0;
            info->loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
        }
        // The system may give an entry without an address; its interface is listed all the same,
        // as are those with only other address families.
        if (!a->ifa_addr)
            continue;
        // INET6_ADDRSTRLEN counts the terminator and is longer than any IPv4 text, so one buffer
        // serves both families.
        char buf[INET6_ADDRSTRLEN] = {};
        if (a->ifa_addr->sa_family == AF_INET) {
            inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, buf, sizeof buf);
            info->addresses.emplace_back(buf);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, buf, sizeof buf);
            info->addresses.emplace_back(buf);
        }
    }
    // Names and addresses were copied into strings, so nothing in the result points into the freed
    // list.
    freeifaddrs(list);
    return out;
}

void Application::Quit() { Host::Current().Quit(); }
bool Application::isPlaying() { return !CurrentImpl().stopped; }
PlatformKind Application::platform() { return PlatformKind::Desktop; }
const std::string& Application::productName() { return CurrentImpl().cfg.productName; }
const std::string& Application::version() { return CurrentImpl().cfg.version; }
const std::string& Application::identifier() { return CurrentImpl().cfg.identifier; }
const std::string& Application::persistentDataPath() { return Paths::persistentDataPath(); }
const std::string& Application::temporaryCachePath() { return Paths::temporaryCachePath(); }
const std::string& Application::dataPath() { return Paths::dataPath(); }
const std::string& Application::streamingAssetsPath() { return Paths::streamingAssetsPath(); }
NetworkReachability Application::internetReachability() { return Device::internetReachability(); }
const std::string& Application::systemLanguage() { return Device::systemLanguage(); }
int Application::targetFrameRate() { return CurrentImpl().targetFrameRate; }
// Stored as given, with no range check, so zero and negative values come back unchanged.
void Application::SetTargetFrameRate(int fps) { CurrentImpl().targetFrameRate = fps; }
bool Application::runInBackground() { return CurrentImpl().runInBackground; }
void Application::SetRunInBackground(bool b) { CurrentImpl().runInBackground = b; }

void Application::OpenURL(std::string_view url)
{
    HostImpl& I = CurrentImpl();
    auto starts = [&](std::string_view p) {
        if (url.size() < p.size())
            return false;
        for (size_t i = 0; i < p.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != p[i])
                return false;
        return true;
    };
    if (!starts("http://") && !starts("https://")) {
        I.log.Warning("open url refused (only http and https): " + std::string(url));
        return;
    }
    // Kept in call order with the original letter case, duplicates included.
    I.openedUrls.emplace_back(url);
}

const std::vector<std::string>& Application::OpenedUrls() { return CurrentImpl().openedUrls; }

} // namespace eng
