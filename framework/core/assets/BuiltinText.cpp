#include "framework/core/assets/BuiltinText.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "framework/core/assets/BuiltinFiles.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/host/Host.h"

namespace orn {

namespace {

bool FindFile(std::string_view path, std::filesystem::path& out) {
    return FindBuiltinFile(path, {".txt", ".json"}, out);
}

class BuiltinTextSource : public eng::AssetSource {
public:
    bool Knows(std::string_view bundle, std::string_view name) const override {
        std::filesystem::path p;
        return bundle.empty() && FindFile(name, p);
    }
    eng::AssetAnswer Load(std::string_view, std::string_view name) override {
        eng::AssetAnswer a;
        auto it = loaded.find(name);
        if (it == loaded.end()) {
            std::filesystem::path p;
            std::error_code ec;
            if (!FindFile(name, p) || std::filesystem::file_size(p, ec) > BuiltinText::MAX_BYTES || ec) {
                a.status = eng::ASSET_LOAD_FAILED;
                return a;
            }
            std::ifstream in(p, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            if (!in && !in.eof()) {
                a.status = eng::ASSET_LOAD_FAILED;
                return a;
            }
            auto asset = std::make_unique<TextAsset>(ss.str());
            asset->SetName(p.stem().string());
            it = loaded.emplace(std::string(name), std::move(asset)).first;
        }
        a.asset = it->second.get();
        return a;
    }
    std::map<std::string, std::unique_ptr<TextAsset>, std::less<>> loaded;
};

struct BuiltinTextState : eng::HostExtensionBase {
    std::shared_ptr<BuiltinTextSource> source;
};

} // namespace

void BuiltinText::RegisterSource() {
    auto& st = eng::Host::Current().Extension<BuiltinTextState>();
    if (st.source) return;
    st.source = std::make_shared<BuiltinTextSource>();
    eng::Assets::RegisterSource(st.source);
}

TextAsset* BuiltinText::Load(std::string_view path) {
    RegisterSource();
    return dynamic_cast<TextAsset*>(eng::Assets::LoadBuiltin(path));
}

void BuiltinText::Unload(std::string_view path) {
    auto* st = eng::Host::Current().FindExtension<BuiltinTextState>();
    if (st == nullptr || !st->source) return;
    auto it = st->source->loaded.find(path);
    if (it != st->source->loaded.end()) st->source->loaded.erase(it);
}

} // namespace orn
