#pragma once
// Asset objects read out of bundles, and the registry of asset kinds that turns an entry's payload into one.
// - Kinds are kept in registration order; the built-in ones ("text", "bytes", "clip", "prefab", "curve",
//   "scene") are there from the first lookup, later modules add their own with RegisterAssetKind.
// - A reader gives either an owned object (plain assets, owned by their bundle) or a scene-object template
//   built inactive under the template holder; a refusal is an error text, never an exception.
// - Prefab trees name components by registered type (RegisterComponentType); an unknown type is skipped
//   with a warning.
// - Main thread only.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/scene/Object.h"

namespace eng {

class SceneObject;
class Transform;

class TextAsset : public Object {
public:
    TextAsset(std::string kind, std::string bytes) : kind_(std::move(kind)), bytes_(std::move(bytes)) {}
    const std::string& kind() const { return kind_; } // "text" or "bytes"
    const std::string& text() const { return bytes_; }
    const std::string& bytes() const { return bytes_; }

private:
    std::string kind_;
    std::string bytes_;
};

class CurveAsset : public Object {
public:
    // Curves in the order of the payload.
    std::vector<std::pair<std::string, AnimationCurve>> curves;
    const AnimationCurve* Find(std::string_view name) const;
};

// A scene's description, kept as text so a load can capture it and outlive the bundle.
class SceneAsset : public Object {
public:
    explicit SceneAsset(std::string description) : description_(std::move(description)) {}
    const std::string& description() const { return description_; }

private:
    std::string description_;
};

struct AssetKindResult {
    std::unique_ptr<Object> owned;
    SceneObject* sceneObject = nullptr;
    std::string error; // set when refused
};

using AssetKindReader = std::function<AssetKindResult(std::string_view name, std::string_view payload)>;

// Replaces the reader of an existing kind (keeping its place).
void RegisterAssetKind(std::string_view kind, AssetKindReader reader);
bool HasAssetKind(std::string_view kind);
std::vector<std::string> AssetKindNames();
const AssetKindReader* FindAssetKind(std::string_view kind);

// Adds a component of a registered type from the JSON text of its fields; false refuses the fields.
using ComponentFactory = std::function<bool(SceneObject& so, std::string_view fieldsJson)>;
void RegisterComponentType(std::string_view type, ComponentFactory factory);
bool HasComponentType(std::string_view type);

// Builds a prefab tree from its JSON text under `parent` (null: a root of the active scene); the root, or
// null with `error` set.
SceneObject* BuildPrefab(std::string_view json, Transform* parent, std::string& error);
// Builds the roots of a scene description ({"roots":[...]}) in the active scene; false with `error`.
bool BuildSceneRoots(std::string_view json, std::string& error);
// Checks a scene description without building it.
bool CheckSceneDescription(std::string_view json, std::string& error);

} // namespace eng
