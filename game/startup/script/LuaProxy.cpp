/*
 * Finds the message routers and lists script files for callers. Routers are looked up afresh on
 * each call, so a result reflects the services present at that moment. The four game and core
 * queries pass through ListBelow, which checks the folder and joins it to a configured root before
 * listing it; the two listing helpers make no such check.
 */
#include "game/startup/script/LuaProxy.h"

#include <algorithm>
#include <filesystem>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "framework/net/http/HttpMgr.h"
#include "game/config/AppDef.h"
#include "game/services/ServiceHelper.h"

namespace skarn {

namespace fs = std::filesystem;

namespace {

std::string Slashes(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

// The search resumes at the same position after an erase, since the text behind the match has
// moved there. An empty `what` would match forever without shortening the string, hence the early
// return.
void RemoveAll(std::string& s, const std::string& what) {
    if (what.empty()) return;
    for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p))
        s.erase(p, what.size());
}

} // namespace

orn::HttpRouter* LuaProxy::HttpRouter() {
    orn::App* app = orn::App::Instance();
    auto* mgr = app != nullptr ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr;
    return mgr != nullptr ? &mgr->Router() : nullptr;
}

orn::StreamMsgRouter* LuaProxy::PushRouter() {
    auto* s = ServiceHelper::Get<IStreamRouterOwner>("PushService");
    return s != nullptr ? &s->Router() : nullptr;
}

orn::StreamMsgRouter* LuaProxy::ChatRouter() {
    auto* s = ServiceHelper::Get<IStreamRouterOwner>("ChatService");
    return s != nullptr ? &s->Router() : nullptr;
}

// Gives names without the extension, "main.lua" as "main", in whatever order the file system
// yields them. A missing folder sets `ec`, so the loop never starts and the list is empty.
std::vector<std::string> LuaProxy::GetLuaFilesList(const std::string& dirIn) {
    const std::string dir = Slashes(dirIn);
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path& p = it->path();
        if (p.extension().string() == ".lua") out.push_back(p.stem().string());
    }
    return out;
}

std::vector<std::string> LuaProxy::GetFileListRecursively(const std::string& dirIn) {
    const std::string dir = Slashes(dirIn);
    std::vector<std::string> out = GetLuaFilesList(dir);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // is_directory follows links, so linked folders need a test of their own to be left out.
        if (!it->is_directory(ec) || it->is_symlink(ec)) continue;
        std::string prefix = Slashes(it->path().string());
        // With `dir` "lua/game" the entry "lua/game/ui" leaves "/ui", then ".ui", and its file
        // main.lua is listed as ".ui/main". Both strings went through Slashes, or the match could
        // miss on Windows.
        RemoveAll(prefix, dir);
        std::replace(prefix.begin(), prefix.end(), '/', '.');
        prefix = std::string(orn::Trim(prefix, " \t\r\n"));
        for (const auto& name : GetLuaFilesList(it->path().string()))
            out.push_back(prefix + "/" + name);
    }
    return out;
}

std::vector<std::string> LuaProxy::ListBelow(const std::string& root, const std::string& dirIn,
                                             bool recursive) {
    const std::string dir = Slashes(dirIn);
    const fs::path rel(dir);
    bool climbs = false;
    for (const auto& part : rel)
        climbs = climbs || part == "..";
    // An empty root is refused because joining it with "ui" would give "/ui", a path from the file
    // system's root. Whole path parts are compared, so "ui/../net" is refused while "a..b" passes.
    if (rel.is_absolute() || climbs || root.empty()) {
        orn::Logger::LogWarning("lua folder refused: {0}", dir);
        return {};
    }
    const std::string joined = dir.empty() ? root : root + "/" + dir;
    return recursive ? GetFileListRecursively(joined) : GetLuaFilesList(joined);
}

std::string LuaProxy::GameRoot() {
    return AppDef::LuaGameLocalPath();
}

std::string LuaProxy::CoreRoot() {
    return AppDef::LuaCoreLocalPath();
}

std::vector<std::string> LuaProxy::GetLuaGameFiles(const std::string& dir) {
    return ListBelow(GameRoot(), dir, false);
}
std::vector<std::string> LuaProxy::GetLuaGameFilesRecursively(const std::string& dir) {
    return ListBelow(GameRoot(), dir, true);
}
std::vector<std::string> LuaProxy::GetLuaCoreFiles(const std::string& dir) {
    return ListBelow(CoreRoot(), dir, false);
}
std::vector<std::string> LuaProxy::GetLuaCoreFilesRecursively(const std::string& dir) {
    return ListBelow(CoreRoot(), dir, true);
}

} // namespace skarn
