#pragma once
// A resource manager over the loopback update server with files staged in the package, the cache or on the
// server, bundles built at test time with BundleWriter, and the manager updated every frame.
#include <memory>
#include <string>
#include <vector>

#include "framework/res/bundles/ResMgr.h"
#include "platform/engine/assets/bundle/BundleWriter.h"
#include "tests/framework/res/ResTestEnv.h"

namespace orn_test {

struct Calls {
    std::vector<std::string> log; // "name:err" per call, in order
    std::vector<std::shared_ptr<orn::AssetRef>> handles;
};

struct BundleEnv {
    ResEnv env;
    std::unique_ptr<orn::ResMgr> res = std::make_unique<orn::ResMgr>(env.dl);
    std::string cacheDir = env.Host().root() + "/rescache";
    std::vector<PackageEntry> pkg;
    IndexWriter pkgIndex, cacheIndex, srvIndex;
    bool ota = true;
    bool updateEachFrame = true;
    eng::Tracked target; // listeners' target

    BundleEnv() {
        // No index is left empty (an empty index text trips the file table's line count).
        Cache("keep.bin", "k");
        Package("pkeep.bin", "p");
        env.perFrame.push_back([this] {
            if (updateEachFrame && res) res->Update();
        });
    }
    ~BundleEnv() {
        if (res) res->Shutdown();
    }

    void Cache(const std::string& name, const std::string& bytes) {
        WriteFile(cacheDir + "/" + name, bytes);
        cacheIndex.Add(name, bytes);
        srvIndex.Add(name, bytes);
    }
    void Serve(const std::string& name, const std::string& bytes) {
        env.files.SetFile(name, bytes);
        srvIndex.Add(name, bytes);
    }
    void Package(const std::string& name, const std::string& bytes) {
        pkg.emplace_back(name, bytes);
        pkgIndex.Add(name, bytes);
    }
    static std::string Bundle(const std::vector<std::string>& textAssets) {
        eng::BundleWriter w;
        for (const auto& a : textAssets)
            w.Add(a, "text", "text of " + a);
        return w.Bytes();
    }

    orn::ResMgrConfig Config() const {
        orn::ResMgrConfig c;
        c.loaderConf.cache_folder = cacheDir;
        c.loaderConf.enable_ota = ota;
        c.loaderConf.ota_res_server_url = ota ? env.files.OtaBase() : "";
        return c;
    }
    // Writes the indexes and the package, starts and prepares the manager.
    void Prepare(const orn::ResMgrConfig& c) {
        std::vector<PackageEntry> entries = pkg;
        entries.emplace_back("index.txt", pkgIndex.Text());
        WritePackageZip(ResEnv::Package(), entries);
        WriteFile(cacheDir + "/index.txt", cacheIndex.Text());
        env.files.SetFile("index.txt", srvIndex.Text());
        res->Start();
        res->Prepare(&c);
    }
    // Prepares with map files of the given names and steps until the manager settles.
    bool Ready(orn::ResMgrConfig c) {
        Prepare(c);
        return env.Until([&] { return res->IsReady() || res->IsError(); }) && res->IsReady();
    }
    bool Ready() { return Ready(Config()); }

    orn::BundleLoadListener BundleInto(Calls& c) {
        return orn::BundleLoadListener(
            &target, [&c](const std::string& n, int e) { c.log.push_back(n + ":" + std::to_string(e)); });
    }
    orn::SceneLoadListener SceneInto(Calls& c) {
        return orn::SceneLoadListener(
            &target, [&c](const std::string& n, int e) { c.log.push_back(n + ":" + std::to_string(e)); });
    }
    orn::AssetLoadListener AssetInto(Calls& c, bool keep = false) {
        return orn::AssetLoadListener(
            &target, [&c, keep](const std::string& n, const std::shared_ptr<orn::AssetRef>& h, int e) {
                c.log.push_back(n + ":" + std::to_string(e) + (h ? "" : ":none"));
                if (h) {
                    c.handles.push_back(h);
                    if (keep) h->AddRef();
                }
            });
    }
    void Step(int n = 1) { env.Step(n); }
    bool Until(const std::function<bool()>& p) { return env.Until(p); }
    LogCapture& Log() { return env.log; }
};

} // namespace orn_test
