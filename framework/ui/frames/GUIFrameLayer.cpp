/*
 * Turns the JSON layer configuration into layer records and serves it as an engine asset.
 * LoadBuiltin registers the source for the current host and asks the asset layer for BUILTIN_PATH;
 * the source then reads the file, has FromJson parse it and keeps the result for later loads.
 * SortLayers orders a copy of the list and leaves the stored one alone.
 */
#include "framework/ui/frames/GUIFrameLayer.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/host/Host.h"

namespace orn {

namespace {

// Built-in JSON data assets are small configuration files; anything larger is refused.
constexpr std::size_t MAX_BUILTIN_JSON_BYTES = 1 << 20;

// The size is checked after the whole file has been read: 1048576 bytes pass, one more gives
// false, with out already filled.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return out.size() <= MAX_BUILTIN_JSON_BYTES;
}

// Serves "config_pfb/gui_layer_config" from <dataPath>/resources, else from the repository's built-in
// folder. The asset belongs to the source, as assets belong to the source that loaded them.
class BuiltinConfigSource : public eng::AssetSource {
public:
    bool Knows(std::string_view bundle, std::string_view name) const override {
        return bundle.empty() && name == GUIFrameLayerConfig::BUILTIN_PATH;
    }
    // A parsed configuration is kept, so later loads return the same object. A failure is not
    // kept: the next load reads the files again.
    eng::AssetAnswer Load(std::string_view, std::string_view name) override {
        eng::AssetAnswer a;
        if (!config_) {
            std::string text;
            const std::string rel = std::string(name) + ".json";
            // The second folder is tried when the first file is missing or too large. Text that
            // was read but does not parse ends in ASSET_LOAD_FAILED without trying the other
            // folder.
            if (!ReadFile(eng::Paths::dataPath() + "/resources/" + rel, text) &&
                !ReadFile(std::string(ORN_BUILTIN_RES_DIR) + "/" + rel, text)) {
                a.status = eng::ASSET_NOT_FOUND;
                return a;
            }
            config_ = GUIFrameLayerConfig::FromJson(text);
            if (config_) config_->SetName("gui_layer_config");
        }
        a.status = config_ ? eng::ASSET_OK : eng::ASSET_LOAD_FAILED;
        a.asset = config_.get();
        return a;
    }

private:
    std::unique_ptr<GUIFrameLayerConfig> config_;
};

struct BuiltinConfigState : eng::HostExtensionBase {
    bool registered = false;
};

template <typename T> void Read(const nlohmann::json& o, const char* key, T& field) {
    auto it = o.find(key);
    if (it == o.end()) return;
    if constexpr (std::is_same_v<T, bool>) {
        if (it->is_boolean()) field = it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        if (it->is_number_integer()) field = it->get<std::int32_t>();
    } else if constexpr (std::is_same_v<T, GUIRenderMode>) {
        if (it->is_number_integer()) {
            int v = it->get<int>();
            if (v >= 0 && v <= 2) field = static_cast<GUIRenderMode>(v);
        }
    }
}

} // namespace

// Only the pointers are copied, so a change to a sorted record shows in Layers too. The stable
// sort keeps the configuration's order for equal values: 5, null, 2, 5 becomes 2, 5, 5, null.
std::vector<std::shared_ptr<GUIFrameLayer>> GUIFrameLayerConfig::SortLayers() const {
    auto sorted = Layers;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        // Null records go last, and two nulls count as equal, as the sort's ordering rule demands.
        if (!a || !b) return static_cast<bool>(a) && !b;
        return a->Order < b->Order;
    });
    return sorted;
}

std::unique_ptr<GUIFrameLayerConfig> GUIFrameLayerConfig::FromJson(std::string_view text) {
    // With the last argument false, bad text gives a discarded value instead of an exception.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("Layers") || !doc["Layers"].is_array()) {
        Logger::LogError("bad gui layer config");
        return nullptr;
    }
    auto conf = std::make_unique<GUIFrameLayerConfig>();
    for (const auto& o : doc["Layers"]) {
        // One element that is not an object rejects the whole configuration, including the layers
        // already read.
        if (!o.is_object()) {
            Logger::LogError("bad gui layer config");
            return nullptr;
        }
        auto layer = std::make_shared<GUIFrameLayer>();
        if (auto it = o.find("Name"); it != o.end() && it->is_string())
            layer->SetName(it->get<std::string>());
        Read(o, "GreyBack", layer->GreyBack);
        Read(o, "Block", layer->Block);
        Read(o, "Order", layer->Order);
        Read(o, "StackControl", layer->StackControl);
        Read(o, "Mode", layer->Mode);
        Read(o, "AllowMulti", layer->AllowMulti);
        Read(o, "CloseWhenClickOut", layer->CloseWhenClickOut);
        Read(o, "TopMode", layer->TopMode);
        Read(o, "Modal", layer->Modal);
        conf->Layers.push_back(std::move(layer));
    }
    return conf;
}

void GUIFrameLayerConfig::RegisterBuiltinSource() {
    auto& st = eng::Host::Current().Extension<BuiltinConfigState>();
    if (st.registered) return;
    st.registered = true;
    eng::Assets::RegisterSource(std::make_shared<BuiltinConfigSource>());
}

GUIFrameLayerConfig* GUIFrameLayerConfig::LoadBuiltin() {
    RegisterBuiltinSource();
    // The pointer stays owned by the source, so the caller must not delete it.
    return dynamic_cast<GUIFrameLayerConfig*>(eng::Assets::LoadBuiltin(BUILTIN_PATH));
}

} // namespace orn
