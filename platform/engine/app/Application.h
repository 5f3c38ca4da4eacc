#pragma once
// Application facts and calls of the current host. Main thread only.
// - Quit() asks the host to end after the current frame.
// - OpenURL records http and https URLs only (never starts a process); others get a warning.
#include <string>
#include <string_view>
#include <vector>
#include "platform/engine/app/Device.h"

namespace eng {

class Application {
public:
    static void Quit();
    static bool isPlaying();
    static bool isEditor() { return false; }
    static PlatformKind platform();
    static const std::string& productName();
    static const std::string& version();
    static const std::string& identifier();
    static const std::string& persistentDataPath();
    static const std::string& temporaryCachePath();
    static const std::string& dataPath();
    static const std::string& streamingAssetsPath();
    static NetworkReachability internetReachability();
    static const std::string& systemLanguage();
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps); // recorded; pacing stays the host's
    static bool runInBackground();
    static void SetRunInBackground(bool b);

    static void OpenURL(std::string_view url);
    static const std::vector<std::string>& OpenedUrls();
};

} // namespace eng
