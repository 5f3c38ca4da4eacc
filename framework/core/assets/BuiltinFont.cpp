/*
 * Loads built-in fonts by finding a small file and making an eng::Font from the name on its first
 * line. Load goes through the engine's asset layer, which asks the registered source; the source
 * reads the file on the first request and answers later ones from its map. That map lives in an
 * extension of the current host, so Load, Unload and the source share one set of fonts per host.
 */
#include "framework/core/assets/BuiltinFont.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "framework/core/assets/BuiltinFiles.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/host/Host.h"

namespace orn {

namespace {

bool FindFont(std::string_view path, std::filesystem::path& out) {
    return FindBuiltinFile(path, {".font"}, out);
}

// The display name: the first line, without surrounding blanks.
std::string ReadName(const std::filesystem::path& p) {
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    if (ec || size > BuiltinFont::MAX_BYTES) return {};
    std::ifstream in(p, std::ios::binary);
    std::string line;
    std::getline(in, line);
    const char* blanks = " \t\r\n";
    std::size_t b = line.find_first_not_of(blanks);
    if (b == std::string::npos) return {};
    std::size_t e = line.find_last_not_of(blanks);
    // Both ends are inclusive, hence the + 1: " Abc\r" gives b = 1 and e = 3, so three characters
    // are kept. The \r of a Windows line ending goes here, since getline removes only the \n. A
    // blank first line has already given an empty name, even if later lines hold text.
    return line.substr(b, e - b + 1);
}

class BuiltinFontSource : public eng::AssetSource {
public:
    // Claims only requests without a bundle name, and only while the file is found; it does not
    // read the name, so Load may still refuse the file.
    bool Knows(std::string_view bundle, std::string_view name) const override {
        std::filesystem::path p;
        return bundle.empty() && FindFont(name, p);
    }
    eng::AssetAnswer Load(std::string_view, std::string_view name) override {
        eng::AssetAnswer a;
        auto it = loaded.find(name);
        if (it == loaded.end()) {
            std::filesystem::path p;
            std::string display;
            if (FindFont(name, p)) display = ReadName(p);
            // An empty name stands for each failure: no file, too large, unreadable or blank.
            // Nothing is stored then, so a later request looks at the disk again.
            if (display.empty()) {
                a.status = eng::ASSET_LOAD_FAILED;
                return a;
            }
            it = loaded.emplace(std::string(name), std::make_shared<eng::Font>(display)).first;
        }
        a.asset = it->second.get();
        return a;
    }
    std::map<std::string, std::shared_ptr<eng::Font>, std::less<>> loaded;
};

struct BuiltinFontState : eng::HostExtensionBase {
    std::shared_ptr<BuiltinFontSource> source;
};

} // namespace

void BuiltinFont::RegisterSource() {
    auto& st = eng::Host::Current().Extension<BuiltinFontState>();
    if (st.source) return;
    st.source = std::make_shared<BuiltinFontSource>();
    eng::Assets::RegisterSource(st.source);
}

// Gets the raw font from the asset layer, then finds its shared owner in the source's map, because
// a second shared_ptr made from the raw pointer would free the font twice.
std::shared_ptr<eng::Font> BuiltinFont::Load(std::string_view path) {
    RegisterSource();
    auto* font = dynamic_cast<eng::Font*>(eng::Assets::LoadBuiltin(path));
    if (font == nullptr) return nullptr;
    auto& st = eng::Host::Current().Extension<BuiltinFontState>();
    auto it = st.source->loaded.find(path);
    // Only fonts of this source are shared; one answered by an earlier source is not ours to hand out.
    if (it == st.source->loaded.end() || it->second.get() != font) return nullptr;
    return it->second;
}

void BuiltinFont::Unload(std::string_view path) {
    eng::Host* host = eng::Host::CurrentOrNull();
    if (host == nullptr) return;
    auto* st = host->FindExtension<BuiltinFontState>();
    if (st == nullptr || !st->source) return;
    auto it = st->source->loaded.find(path);
    // Drops only the map's reference. The source's next Load of this path reads the file again and
    // makes a new Font, distinct from one still held elsewhere.
    if (it != st->source->loaded.end()) st->source->loaded.erase(it);
}

} // namespace orn
