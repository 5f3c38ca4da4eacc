/*
 * Turns the payload text of a bundle entry into an engine object, picking the reader by the
 * asset's kind. Two registries, each filled with its built-ins on first use, drive this: one maps
 * kinds to readers, the other component types to factories. Prefabs and scene roots share one
 * recursive tree builder that applies parsed JSON to newly created scene objects. A prefab tree is
 * built when it is read, while a scene is only checked and kept as text until BuildSceneRoots
 * runs. Refusals travel as error text, and the function that created a tree's root destroys it
 * when filling fails.
 */
#include "platform/engine/assets/bundle/BundleAssets.h"

#include <nlohmann/json.hpp>

#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/audio/AudioListener.h"
#include "platform/engine/render/Light.h"
#include "platform/engine/host/Host.h"
#include "platform/engine/log/Log.h"
#include "platform/engine/scene/SceneObject.h"

namespace eng {

namespace {

using Json = nlohmann::json;

// Depth counts from 0 at the root, so depth 64 passes and 65 is refused, which allows 65 levels.
// The limit bounds the recursion of CheckDepth and FillNode.
constexpr int MAX_TREE_DEPTH = 64;

// Exceptions are switched off, so malformed text gives a discarded value. That value is not an
// object, so the callers' is_object() test catches syntax errors too.
Json ParseJson(std::string_view text) {
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

// A list searched from the front. A pointer from Find goes stale when Set appends a new name,
// since the vector may move its items; replacing an existing name assigns in place and keeps
// pointers valid.
template <class Fn> struct Registry {
    std::vector<std::pair<std::string, Fn>> items;
    Fn* Find(std::string_view name) {
        for (auto& [n, f] : items)
            if (n == name) return &f;
        return nullptr;
    }
    void Set(std::string_view name, Fn fn) {
        if (Fn* f = Find(name)) {
            *f = std::move(fn);
            return;
        }
        items.emplace_back(std::string(name), std::move(fn));
    }
};

AssetKindResult Refuse(std::string why) {
    AssetKindResult r;
    r.error = std::move(why);
    return r;
}

// The length must match exactly: with n = 3, both [1, 2] and [1, 2, 3, 4] fail. After a failure
// `out` may be partly written, so use it only on true.
bool ReadFloats(const Json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

// A missing key leaves that part of the transform as it was. Position is applied before rotation
// is checked, so a refusal can leave the transform half changed; the tree's creator then discards
// the whole tree.
bool ApplyTransform(const Json& t, Transform& tr, std::string& error) {
    if (!t.is_object()) {
        error = "transform is not an object";
        return false;
    }
    float v[4];
    if (auto it = t.find("position"); it != t.end()) {
        if (!ReadFloats(*it, v, 3)) return error = "bad transform position", false;
        tr.SetLocalPosition(Vector3(v[0], v[1], v[2]));
    }
    if (auto it = t.find("rotation"); it != t.end()) {
        if (!ReadFloats(*it, v, 4)) return error = "bad transform rotation", false;
        tr.SetLocalRotation(Quaternion(v[0], v[1], v[2], v[3]));
    }
    if (auto it = t.find("scale"); it != t.end()) {
        if (!ReadFloats(*it, v, 3)) return error = "bad transform scale", false;
        tr.SetLocalScale(Vector3(v[0], v[1], v[2]));
    }
    return true;
}

struct ComponentTypes {
    Registry<ComponentFactory> reg;
    // The built-in factories ignore the fields text and accept whatever it holds.
    ComponentTypes() {
        reg.Set("AudioListener", [](SceneObject& so, std::string_view) {
            so.AddComponent<AudioListener>();
            return true;
        });
        reg.Set("Light", [](SceneObject& so, std::string_view) {
            so.AddComponent<Light>();
            return true;
        });
    }
};

ComponentTypes& Components() {
    static ComponentTypes c;
    return c;
}

// Applies a parsed node to an object its caller has already created and named, then recurses into
// the children. It cleans up nothing on failure: BuildNode and ReadPrefab, which create the roots,
// destroy them.
bool FillNode(const Json& node, SceneObject& so, int depth, std::string& error) {
    if (depth > MAX_TREE_DEPTH) return error = "object tree too deep", false;
    if (!node.is_object()) return error = "object node is not an object", false;
    if (auto it = node.find("tag"); it != node.end()) {
        if (!it->is_string()) return error = "bad tag", false;
        so.SetTag(it->get<std::string>());
    }
    if (auto it = node.find("layer"); it != node.end()) {
        // Layers run from 0 to 31 and must be JSON integers, so 32, -1 and 5.0 are refused. The
        // test uses long long so that a large value is not narrowed to int before the comparison.
        if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 31)
            return error = "bad layer", false;
        so.SetLayer(it->get<int>());
    }
    if (auto it = node.find("transform"); it != node.end())
        if (!ApplyTransform(*it, *so.transform(), error)) return false;
    if (auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) return error = "components is not an array", false;
        for (const auto& c : *it) {
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                return error = "component without type", false;
            const std::string type = c["type"].get<std::string>();
            ComponentFactory* f = Components().reg.Find(type);
            if (f == nullptr) {
                Host::Current().log().Warning("unknown component type skipped: " + type);
                continue;
            }
            // The factory receives the whole component object as text, "type" included. A refusal
            // here fails the entire tree, unlike an unknown type.
            if (!(*f)(so, c.dump())) return error = "component refused its fields: " + type, false;
        }
    }
    if (auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) return error = "children is not an array", false;
        for (const auto& ch : *it) {
            std::string name = "New Object";
            if (ch.is_object() && ch.contains("name") && ch["name"].is_string())
                name = ch["name"].get<std::string>();
            // The child is attached to its parent before it is filled, so a failed child already
            // belongs to the tree that gets destroyed.
            SceneObject* child = SceneObject::Create(name, so.transform());
            if (!FillNode(ch, *child, depth + 1, error)) return false;
        }
    }
    // Applied last, so the flag acts on an object whose components and children are already in
    // place.
    if (auto it = node.find("active"); it != node.end()) {
        if (!it->is_boolean()) return error = "bad active flag", false;
        so.SetActive(it->get<bool>());
    }
    return true;
}

SceneObject* BuildNode(const Json& node, Transform* parent, std::string& error) {
    std::string name = "New Object";
    if (node.is_object() && node.contains("name") && node["name"].is_string())
        name = node["name"].get<std::string>();
    SceneObject* so = SceneObject::Create(name, parent);
    if (!FillNode(node, *so, 0, error)) {
        DestroyImmediate(so);
        return nullptr;
    }
    return so;
}

// Run before building, so a tree that is too deep is refused before an object is created. Nodes of
// the wrong shape pass here and are left for FillNode to refuse.
bool CheckDepth(const Json& node, int depth) {
    if (depth > MAX_TREE_DEPTH) return false;
    if (node.is_object())
        if (auto it = node.find("children"); it != node.end() && it->is_array())
            for (const auto& c : *it)
                if (!CheckDepth(c, depth + 1)) return false;
    return true;
}

AssetKindResult ReadClip(std::string_view name, std::string_view payload) {
    Json j = ParseJson(payload);
    if (!j.is_object()) return Refuse("clip payload is not a JSON object");
    // The contains() test must come first, because operator[] on a non-const object would insert a
    // missing key.
    const auto num = [&](const char* key) { return j.contains(key) && j[key].is_number(); };
    if (!num("length") || !num("frequency") || !num("channels"))
        return Refuse("clip needs length, frequency and channels");
    const float length = j["length"].get<float>();
    const int frequency = j["frequency"].get<int>();
    const int channels = j["channels"].get<int>();
    // A length of 0 is accepted, and the negated comparison would also reject NaN. Fractions are
    // cut off by get<int>() first, so a channels value of 0.5 becomes 0 and is refused.
    if (!(length >= 0) || frequency <= 0 || channels <= 0) return Refuse("clip facts out of range");
    auto clip = std::make_unique<AudioClip>(name, length);
    clip->SetFormatFacts(frequency, channels);
    AssetKindResult r;
    r.owned = std::move(clip);
    return r;
}

// Each member is a curve name with a list of four-number keys; [0, 1, 0, 0] is a key at time 0
// with value 1 and flat tangents. One bad key refuses the whole asset, while an empty object gives
// an asset without curves.
AssetKindResult ReadCurve(std::string_view, std::string_view payload) {
    Json j = ParseJson(payload);
    if (!j.is_object()) return Refuse("curve payload is not a JSON object");
    auto asset = std::make_unique<CurveAsset>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!it->is_array()) return Refuse("curve is not a key list: " + it.key());
        std::vector<Keyframe> keys;
        for (const auto& k : *it) {
            float v[4];
            if (!ReadFloats(k, v, 4))
                return Refuse("curve key is not [time, value, inTangent, outTangent]: " + it.key());
            keys.emplace_back(v[0], v[1], v[2], v[3]);
        }
        asset->curves.emplace_back(it.key(), AnimationCurve(std::move(keys)));
    }
    AssetKindResult r;
    r.owned = std::move(asset);
    return r;
}

// The template root takes the asset's name, not the "name" in the JSON, which applies only to
// children here. The result carries a plain pointer, since the object lives under the template
// holder.
AssetKindResult ReadPrefab(std::string_view name, std::string_view payload) {
    Json j = ParseJson(payload);
    if (!j.is_object()) return Refuse("prefab payload is not a JSON object");
    if (!CheckDepth(j, 0)) return Refuse("object tree too deep");
    std::string error;
    SceneObject* root = SceneObject::Create(name, TemplateCatalog::Holder()->transform());
    if (!FillNode(j, *root, 0, error)) {
        DestroyImmediate(root);
        return Refuse(error);
    }
    AssetKindResult r;
    r.sceneObject = root;
    return r;
}

AssetKindResult ReadScene(std::string_view, std::string_view payload) {
    std::string error;
    if (!CheckSceneDescription(payload, error)) return Refuse(error);
    AssetKindResult r;
    r.owned = std::make_unique<SceneAsset>(std::string(payload));
    return r;
}

struct Kinds {
    Registry<AssetKindReader> reg;
    Kinds() {
        reg.Set("text", [](std::string_view, std::string_view p) {
            AssetKindResult r;
            r.owned = std::make_unique<TextAsset>("text", std::string(p));
            return r;
        });
        reg.Set("bytes", [](std::string_view, std::string_view p) {
            AssetKindResult r;
            r.owned = std::make_unique<TextAsset>("bytes", std::string(p));
            return r;
        });
        reg.Set("clip", ReadClip);
        reg.Set("prefab", ReadPrefab);
        reg.Set("curve", ReadCurve);
        reg.Set("scene", ReadScene);
    }
};

// Built on the first call, so the built-ins are in place before a registration is stored, and
// registering "text" replaces the built-in reader.
Kinds& KindRegistry() {
    static Kinds k;
    return k;
}

} // namespace

const AnimationCurve* CurveAsset::Find(std::string_view name) const {
    for (const auto& [n, c] : curves)
        if (n == name) return &c;
    return nullptr;
}

void RegisterAssetKind(std::string_view kind, AssetKindReader reader) {
    KindRegistry().reg.Set(kind, std::move(reader));
}

bool HasAssetKind(std::string_view kind) {
    return KindRegistry().reg.Find(kind) != nullptr;
}

std::vector<std::string> AssetKindNames() {
    std::vector<std::string> out;
    for (const auto& [n, f] : KindRegistry().reg.items)
        out.push_back(n);
    return out;
}

// The pointer refers into the registry, so don't keep it across a RegisterAssetKind call that adds
// a new kind.
const AssetKindReader* FindAssetKind(std::string_view kind) {
    return KindRegistry().reg.Find(kind);
}

void RegisterComponentType(std::string_view type, ComponentFactory factory) {
    Components().reg.Set(type, std::move(factory));
}

bool HasComponentType(std::string_view type) {
    return Components().reg.Find(type) != nullptr;
}

SceneObject* BuildPrefab(std::string_view json, Transform* parent, std::string& error) {
    Json j = ParseJson(json);
    if (!j.is_object()) {
        error = "prefab is not a JSON object";
        return nullptr;
    }
    if (!CheckDepth(j, 0)) {
        error = "object tree too deep";
        return nullptr;
    }
    return BuildNode(j, parent, error);
}

// Checks only the outline: an empty "roots" array passes, and a bad tag or layer is found only
// when the root is built.
bool CheckSceneDescription(std::string_view json, std::string& error) {
    Json j = ParseJson(json);
    if (!j.is_object() || !j.contains("roots") || !j["roots"].is_array()) {
        error = "scene payload needs a \"roots\" array";
        return false;
    }
    for (const auto& r : j["roots"])
        if (!r.is_object() || !CheckDepth(r, 0)) {
            error = "scene root is not an object tree";
            return false;
        }
    return true;
}

bool BuildSceneRoots(std::string_view json, std::string& error) {
    if (!CheckSceneDescription(json, error)) return false;
    Json j = ParseJson(json);
    for (const auto& r : j["roots"])
        if (BuildNode(r, nullptr, error) == nullptr) return false;
    return true;
}

} // namespace eng
