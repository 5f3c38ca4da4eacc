#pragma once
// Utilities for scripts: the request router and the two stream routers, and lists of the script files in the
// local script folders.
// - Listed folders must be relative, without "..": any other gives an empty list and a warning.
// - Main thread only.
#include <string>
#include <vector>

#include "game/config/IStreamRouterOwner.h"

namespace orn {
class HttpRouter;
class StreamMsgRouter;
} // namespace orn

namespace skarn {

class LuaProxy {
public:
    // Null when the manager or the service is absent.
    static orn::HttpRouter* HttpRouter();
    static orn::StreamMsgRouter* PushRouter();
    static orn::StreamMsgRouter* ChatRouter();

    static std::vector<std::string> GetLuaGameFiles(const std::string& dir);
    static std::vector<std::string> GetLuaGameFilesRecursively(const std::string& dir);
    static std::vector<std::string> GetLuaCoreFiles(const std::string& dir);
    static std::vector<std::string> GetLuaCoreFilesRecursively(const std::string& dir);
    // On a folder itself (no relative-path check: callers join their own roots).
    static std::vector<std::string> GetLuaFilesList(const std::string& dir);
    static std::vector<std::string> GetFileListRecursively(const std::string& dir);
    // `dir` below `root`: empty with a warning when `dir` is absolute or climbs out.
    static std::vector<std::string> ListBelow(const std::string& root, const std::string& dir,
                                              bool recursive);
    // The two script folders of the configuration.
    static std::string GameRoot();
    static std::string CoreRoot();
};

} // namespace skarn
