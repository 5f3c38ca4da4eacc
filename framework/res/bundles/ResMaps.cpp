#include "framework/res/bundles/ResMaps.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "framework/core/Logger.h"

namespace orn {

namespace {

const std::string kEmpty;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

std::string_view TrimMapPart(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string> ResIdxMap::Resources() const {
    std::vector<std::string> out;
    out.reserve(bundleMap.size());
    for (const auto& [a, b] : bundleMap)
        out.push_back(a);
    return out;
}

std::vector<std::string> ResIdxMap::Bundles() const {
    std::vector<std::string> out;
    out.reserve(bundleMap.size());
    for (const auto& [a, b] : bundleMap)
        out.push_back(b);
    return out;
}

bool ResIdxMap::HasRes(std::string_view name) const {
    return !name.empty() && bundleMap.contains(name);
}

bool ResIdxMap::HasBundle(std::string_view bundle) const {
    return !bundle.empty() && invBundleMap.contains(bundle);
}

const std::string& ResIdxMap::GetBundle(std::string_view name) const {
    if (name.empty()) return kEmpty;
    const std::string* b = bundleMap.try_get(name);
    return b ? *b : kEmpty;
}

const std::vector<std::string>* ResIdxMap::GetAssetsInBundle(std::string_view bundle) const {
    if (bundle.empty()) return nullptr;
    return invBundleMap.try_get(bundle);
}

void ResIdxMap::Parse(std::string_view text) {
    if (text.empty()) return;
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    if (bundleMap.empty()) {
        // Nothing to replace or conflict with: the file's lines go straight in (later lines win in place).
        bundleMap.reserve(lines);
        ForEachMapLine(text, [&](std::string_view asset, std::string_view bundle) {
            auto [it, added] = bundleMap.try_emplace(std::string(asset));
            if (!added) Logger::LogError("duplicate key:{0}", asset);
            it->second.assign(bundle);
        });
        RebuildInverse();
        return;
    }
    // The file's lines as views into the text: asset -> bundle, first-appearance order, later lines win.
    std::vector<std::pair<std::string_view, std::string_view>> file;
    std::unordered_map<std::string_view, std::size_t> fileIndex;
    std::unordered_set<std::string_view> fileBundles;
    std::string_view lastBundle;
    file.reserve(lines);
    fileIndex.reserve(lines);
    ForEachMapLine(text, [&](std::string_view asset, std::string_view bundle) {
        if (bundle != lastBundle) {
            fileBundles.insert(bundle);
            lastBundle = bundle;
        }
        auto [it, added] = fileIndex.try_emplace(asset, file.size());
        if (!added) {
            Logger::LogError("duplicate key:{0}", asset);
            file[it->second].second = bundle;
            return;
        }
        file.emplace_back(asset, bundle);
    });
    if (file.empty()) return;
    {
        // A file replaces the whole content of each bundle it names: rebuild in one pass when anything goes.
        bool drops = false;
        for (const auto& [a, b] : bundleMap)
            if (fileBundles.count(b) != 0) {
                drops = true;
                break;
            }
        if (drops) {
            OrderedMap<std::string, std::string> kept;
            kept.reserve(bundleMap.size() + file.size());
            for (auto& [a, b] : bundleMap)
                if (fileBundles.count(b) == 0) kept.try_emplace(a, std::move(b));
            bundleMap = std::move(kept);
        }
        bundleMap.reserve(bundleMap.size() + file.size());
        for (const auto& [a, b] : file) {
            if (std::string* old = bundleMap.try_get(a)) {
                Logger::LogWarning("asset index conflict: {0}, {1}, {2}", a, *old, b);
                *old = std::string(b);
            } else {
                bundleMap.try_emplace(std::string(a), std::string(b));
            }
        }
    }
    RebuildInverse();
}

void ResIdxMap::RebuildInverse() {
    invBundleMap.clear();
    const std::string* lastName = nullptr;
    std::vector<std::string>* lastList = nullptr;
    for (const auto& [a, b] : bundleMap) {
        if (lastName == nullptr || *lastName != b) {
            lastList = &invBundleMap[b];
            lastName = &b;
        }
        lastList->push_back(a);
    }
}

void ResIdxMap::Clear() {
    bundleMap.clear();
    invBundleMap.clear();
}

const std::vector<std::string>* BundleDepMap::GetDepBundles(std::string_view bundle) const {
    if (bundle.empty()) return nullptr;
    return depMap.try_get(bundle);
}

void BundleDepMap::Parse(std::string_view text) {
    if (text.empty()) return;
    ForEachMapLine(text, [&](std::string_view bundle, std::string_view value) {
        std::vector<std::string> deps;
        std::size_t pos = 0;
        while (pos <= value.size()) {
            std::size_t end = value.find('|', pos);
            if (end == std::string_view::npos) end = value.size();
            std::string_view item = value.substr(pos, end - pos);
            pos = end + 1;
            if (item.empty()) continue;
            item = TrimMapPart(item);
            if (!item.empty()) deps.emplace_back(item);
        }
        if (std::vector<std::string>* old = depMap.try_get(bundle)) {
            Logger::LogWarning("duplicate bundle dep: {0}", bundle);
            *old = std::move(deps);
        } else {
            depMap.try_emplace(std::string(bundle), std::move(deps));
        }
    });
}

void BundleDepMap::Register(const std::string& bundle, const std::vector<std::string>* deps) {
    if (bundle.empty() || deps == nullptr || deps->empty()) return;
    if (depMap.contains(bundle)) {
        Logger::LogWarning("duplicate: {0}", bundle);
        return;
    }
    depMap.try_emplace(bundle, *deps);
}

} // namespace orn
