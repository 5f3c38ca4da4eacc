#pragma once
// Script host tests: fixture bundles built with BundleWriter and cached with index checksums, served through
// the real resource manager, and a LuaMgr stepped with the test host's frames.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "game/startup/script/LuaMgr.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/bundle/BundleWriter.h"
#include "tests/framework/res/bundles/BundleEnv.h"

namespace skarn_test {

// A bundle's scripts, named as in the resource index ("ui/login.lua.bytes").
using Scripts = std::vector<std::pair<std::string, std::string>>;

inline std::string Escaped(const std::string& indexName) {
    std::string out;
    for (char c : indexName)
        out += c == '/' ? std::string("%2F") : c == '%' ? std::string("%25") : std::string(1, c);
    return out;
}

inline std::string MakeBundle(const Scripts& scripts, const std::string& kind = "text") {
    eng::BundleWriter w;
    for (const auto& [name, code] : scripts)
        w.Add(Escaped(name), kind, code);
    return w.Bytes();
}

struct ScriptEnv {
    orn_test::BundleEnv e;
    std::string root = eng::Paths::persistentDataPath();
    std::string corePath = root + "/lua/core";
    std::string gamePath = root + "/lua/game";
    std::string assetMap;
    std::vector<std::string> errors; // errCb calls
    std::vector<int> statuses{0};
    skarn::LuaMgr mgr{true, skarn::LuaMgr::Env{[this] { return e.res.get(); }, root,
                                               [this](int st) { statuses.push_back(st); }}};

    // Adds a cached bundle and its scripts to the asset map.
    void AddBundle(const std::string& bundle, const Scripts& scripts, const std::string& kind = "text") {
        AddRawBundle(bundle, MakeBundle(scripts, kind));
        for (const auto& s : scripts)
            assetMap += s.first + ":" + bundle + "\n";
    }
    void AddRawBundle(const std::string& bundle, const std::string& bytes) { e.Cache(bundle, bytes); }
    void MapAsset(const std::string& asset, const std::string& bundle) {
        assetMap += asset + ":" + bundle + "\n";
    }

    bool Ready() {
        e.Package("asset_map.txt", assetMap.empty() ? "none.bin:none\n" : assetMap);
        e.Package("bundle_map.txt", "luacore:\nluagame:\n");
        orn::ResMgrConfig c = e.Config();
        c.asset_map_ota_file = c.asset_map_stream_file = "asset_map.txt";
        c.bundle_map_ota_file = c.bundle_map_stream_file = "bundle_map.txt";
        c.loaderConf.enable_ota = false;
        c.asset_map_ota_file = c.bundle_map_ota_file = "";
        return e.Ready(c);
    }

    orn::ScriptStartParams Params(std::string core = "luacore", std::string game = "luagame") {
        orn::ScriptStartParams p;
        p.luaCoreBundle = std::move(core);
        p.luaGameBundle = std::move(game);
        p.luaCorePath = corePath;
        p.luaGamePath = gamePath;
        p.binder = "OrnLuaBindler";
        p.delegateCreator = "OrnLuaDelegateCreator";
        p.errCb = [this](const std::string& m) { errors.push_back(m); };
        return p;
    }

    // One frame: the resource manager (in the host's update), then the script host, as the application does.
    void Frame() {
        e.Step();
        mgr.Update();
    }
    // Steps until the start-up settles; every status it went through.
    std::vector<int> RunStartup(const orn::ScriptStartParams& p) {
        statuses = {mgr.GetStatus()};
        mgr.StartLua(p);
        for (int i = 0; i < 200 && !mgr.IsReady() && !mgr.IsError(); ++i)
            Frame();
        return statuses;
    }
    std::string Dump() {
        std::string out;
        for (const auto& l : Log().Lines())
            out += l + "\n";
        return out;
    }
    orn_test::LogCapture& Log() { return e.Log(); }
};

inline std::string ReadText(const std::string& path) {
    std::string s;
    orn::ReadWholeFile(path, s);
    return s;
}

} // namespace skarn_test
