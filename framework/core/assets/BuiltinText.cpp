/*
 * Serves built-in text files in two ways. Load asks the engine's asset layer, whose registered
 * source reads a file once, wraps it in a TextAsset and keeps it in a map held by the current host
 * until Unload. LoadFolder goes straight to the disk and returns plain strings, touching neither
 * the source nor its map. Both accept only relative paths with plain segments, and both try the
 * data folder before the repository's folder.
 */
#include "framework/core/assets/BuiltinText.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <algorithm>
#include <sstream>

#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/host/Host.h"

namespace orn {

namespace {

// The repository's built-in folder, for runs whose data folder has no copy.
std::filesystem::path RepoBuiltinDir() {
    return std::filesystem::path(ORN_BUILTIN_RES_DIR);
}

bool SafePath(std::string_view p) {
    // A leading slash must be refused because joining a root with an absolute path would discard
    // the root. The empty path is refused too, so LoadFolder cannot list a root itself.
    if (p.empty() || p.front() == '/' || p.find('\\') != std::string_view::npos) return false;
    std::size_t start = 0;
    while (start <= p.size()) {
        std::size_t end = p.find('/', start);
        if (end == std::string_view::npos) end = p.size();
        std::string_view seg = p.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

bool ReadSmallFile(const std::filesystem::path& p, std::string& out) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p, ec);
    if (ec || size > BuiltinText::MAX_BYTES) return false;
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    // Reading through rdbuf leaves the flags of `in` alone, so this catches a file that did not
    // open. An empty file passes and gives an empty string. `out` is untouched on failure.
    if (!in && !in.eof()) return false;
    out = ss.str();
    return true;
}

bool FindFile(std::string_view path, std::filesystem::path& out) {
    if (!SafePath(path)) return false;
    const std::filesystem::path roots[] = {std::filesystem::path(eng::Paths::dataPath()) / "resources",
                                           RepoBuiltinDir()};
    // With "a" present as a.json in the data folder and as a.txt in the repository's folder, the
    // .json is chosen: .txt goes first only within one root.
    for (const auto& root : roots) {
        for (const char* ext : {".txt", ".json"}) {
            std::filesystem::path p = root / (std::string(path) + ext);
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec)) {
                out = p;
                return true;
            }
        }
    }
    return false;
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
            // FindFile must run first, as it fills `p`. A refused file leaves no entry in the map,
            // so the next request tries again.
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
            // The asset's name is the bare file name, while the map key stays the full path:
            // "loc/en" found as en.txt is named "en" but is unloaded as "loc/en".
            asset->SetName(p.stem().string());
            it = loaded.emplace(std::string(name), std::move(asset)).first;
        }
        a.asset = it->second.get();
        return a;
    }
    // Sole owner of the assets: Load hands out raw pointers into this map, valid until the path's
    // entry is erased. std::less<> lets find take a string_view without building a string.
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

// Looks for the file only, without registering the source or checking the size: a file over
// MAX_BYTES exists here, yet the source refuses to load it.
bool BuiltinText::Exists(std::string_view path) {
    std::filesystem::path p;
    return FindFile(path, p);
}

// Gives null also when the asset layer answers the path with something other than a TextAsset.
TextAsset* BuiltinText::Load(std::string_view path) {
    RegisterSource();
    return dynamic_cast<TextAsset*>(eng::Assets::LoadBuiltin(path));
}

std::vector<std::string> BuiltinText::LoadFolder(std::string_view folder) {
    std::vector<std::string> texts;
    if (!SafePath(folder)) return texts;
    const std::filesystem::path roots[] = {std::filesystem::path(eng::Paths::dataPath()) / "resources",
                                           RepoBuiltinDir()};
    for (const auto& root : roots) {
        const std::filesystem::path dir = root / std::string(folder);
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) continue;
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            std::error_code fec;
            if (e.is_regular_file(fec) && e.path().extension() == ".txt") files.push_back(e.path());
        }
        // Directory order is unspecified, so sorting makes the result repeatable. Names compare as
        // text, not as numbers: "10.txt" comes before "2.txt".
        std::sort(files.begin(), files.end(),
                  [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
        for (const auto& f : files) {
            std::string text;
            // A file that is too large or cannot be opened is skipped, so an index in the result
            // need not match the file's place in the folder.
            if (ReadSmallFile(f, text)) texts.push_back(std::move(text));
        }
        // The first root that has the folder supplies the whole result, even an empty one; the two
        // folders are never merged.
        break;
    }
    return texts;
}

void BuiltinText::Unload(std::string_view path) {
    auto* st = eng::Host::Current().FindExtension<BuiltinTextState>();
    if (st == nullptr || !st->source) return;
    auto it = st->source->loaded.find(path);
    // Destroys the asset, so pointers obtained from Load for this path must no longer be used.
    if (it != st->source->loaded.end()) st->source->loaded.erase(it);
}

} // namespace orn
