// Arbitrary bytes through the bundle reader (every asset of an opened bundle is read, then the bundle is
// unloaded with its objects), and the same bytes as text through both map parsers. A refusal must carry its
// reason; an opened bundle must list only legal names; the asset index must stay its own inverse.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/log/Logger.h"
#include "framework/res/bundles/ResMaps.h"
#include "platform/engine/assets/bundle/AssetBundle.h"
#include "platform/engine/host/Host.h"

namespace {

eng::Host& FuzzHost() {
    static eng::Host* host = [] {
        orn::Logger::Init(orn::Logger::LogLevel::None, orn::Logger::LogTraceType::None);
        eng::HostConfig c;
        c.rootDir = (std::filesystem::temp_directory_path() / "bundle_reader_fuzz").string();
        c.fastClock = true;
        return new eng::Host(c);
    }();
    return *host;
}

void CheckIndex(const orn::ResIdxMap& m) {
    for (const auto& a : m.Resources()) {
        const std::string& b = m.GetBundle(a);
        const auto* list = m.GetAssetsInBundle(b);
        if (b.empty() || list == nullptr) std::abort();
        bool found = false;
        for (const auto& x : *list)
            found |= x == a;
        if (!found) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    eng::Host& host = FuzzHost();
    std::string bytes(reinterpret_cast<const char*>(data), size);

    std::string error;
    auto bundle = eng::AssetBundle::LoadFromMemory(bytes, "fuzz", &error);
    if (!bundle) {
        if (error.empty()) std::abort();
    } else {
        for (const auto& name : bundle->GetAllAssetNames()) {
            if (!eng::IsSafeAssetName(name)) std::abort();
            bundle->LoadAsset(name);
        }
        bundle->Unload(true);
    }
    host.Step();

    orn::ResIdxMap idx;
    idx.Parse(bytes);
    idx.Parse(std::string_view(bytes).substr(size / 2));
    CheckIndex(idx);
    orn::BundleDepMap deps;
    deps.Parse(bytes);
    return 0;
}
