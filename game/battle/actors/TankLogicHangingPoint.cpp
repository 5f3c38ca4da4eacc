/*
 * Resolves a car model's named transforms and measures where its fire points sit. The component
 * factories at the end parse a prefab's JSON fields and queue them through SetPath; ResolvePaths
 * later turns each queued path into a reference, and the fire point accessors call it before they
 * read. Offsets go from GetFirePointsOffset through GenerateJson to Serialize.
 */
#include "game/battle/actors/TankLogicHangingPoint.h"

#include <nlohmann/json.hpp>

#include "game/battle/actors/CarAppearance.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

std::string TankFirePointsOffset::Serialize() const {
    // An ordered object keeps the insertion order, so the keys come out as Main1 to Avatar instead
    // of sorted by name.
    nlohmann::ordered_json j;
    auto put = [&](const char* n, const orn::JsonV3& v) { j[n] = {{"x", v.x}, {"y", v.y}, {"z", v.z}}; };
    put("Main1", Main1);
    put("Main2", Main2);
    put("Special1", Special1);
    put("Special2", Special2);
    put("Avatar", Avatar);
    return j.dump();
}

// The one table of field names, used by both SetPath and ResolvePaths. Fire points carry the
// "FirePoints." prefix here, while GetFireTransform takes the bare name. A new field must be added
// here and in VisitRefs.
eng::Ref<eng::Transform>* TankLogicHangingPoint::Field(std::string_view n) {
    if (n == "CharacterParent") return &CharacterParent;
    if (n == "Track") return &Track;
    if (n == "MoveUp") return &MoveUp;
    if (n == "MoveDown") return &MoveDown;
    if (n == "TankBody") return &TankBody;
    if (n == "PointSmoke") return &PointSmoke;
    if (n == "FirePoints.Main1") return &FirePoints.Main1;
    if (n == "FirePoints.Main2") return &FirePoints.Main2;
    if (n == "FirePoints.Special1") return &FirePoints.Special1;
    if (n == "FirePoints.Special2") return &FirePoints.Special2;
    if (n == "FirePoints.Avatar") return &FirePoints.Avatar;
    return nullptr;
}

// Unknown field names are dropped. A field given twice is queued twice, and the first path that
// finds a transform wins.
void TankLogicHangingPoint::SetPath(std::string_view field, std::string path) {
    if (Field(field) != nullptr) {
        paths_.emplace_back(std::string(field), std::move(path));
    }
}

void TankLogicHangingPoint::ResolvePaths() {
    // Without a transform the queue is kept for a later call.
    if (paths_.empty() || transform() == nullptr) {
        return;
    }
    for (const auto& [field, path] : paths_) {
        eng::Ref<eng::Transform>* ref = Field(field);
        // A reference already set, in code or by an earlier path, is not overwritten.
        if (ref != nullptr && !*ref) {
            *ref = transform()->Find(path);
        }
    }
    // Cleared even if a path found nothing, so each path is tried once and such a field stays null
    // until it is set another way.
    paths_.clear();
}

void TankLogicHangingPoint::VisitRefs(eng::RefVisitor& visit) {
    visit(FirePoints.Main1, FirePoints.Main2, FirePoints.Special1, FirePoints.Special2, FirePoints.Avatar,
          CharacterParent, Track, MoveUp, MoveDown, TankBody, PointSmoke);
}

eng::Transform* TankLogicHangingPoint::GetFireTransform(std::string_view v) {
    ResolvePaths();
    if (v == "Main1") return FirePoints.Main1.Get();
    if (v == "Main2") return FirePoints.Main2.Get();
    if (v == "Special1") return FirePoints.Special1.Get();
    if (v == "Special2") return FirePoints.Special2.Get();
    if (v == "Avatar") return FirePoints.Avatar.Get();
    return nullptr;
}

// Subtracts world positions without undoing rotation, so the result changes when the object is
// turned. An object at (1, 0, 2) with a fire point at (1, 1, 5) gives (0, 1, 3). The component
// must be attached to an object with a transform.
TankFirePointsOffset TankLogicHangingPoint::GetFirePointsOffset() {
    ResolvePaths();
    TankFirePointsOffset o;
    const eng::Vector3 me = transform()->position();
    auto rel = [&](const eng::Ref<eng::Transform>& t) {
        return t ? orn::JsonV3::Convert(t->position() - me) : orn::JsonV3::zero();
    };
    o.Main1 = rel(FirePoints.Main1);
    o.Main2 = rel(FirePoints.Main2);
    o.Special1 = rel(FirePoints.Special1);
    o.Special2 = rel(FirePoints.Special2);
    o.Avatar = rel(FirePoints.Avatar);
    return o;
}

std::string TankLogicHangingPoint::GenerateJson() {
    // The scale has to be set before measuring because the offsets are world distances: unrotated
    // and under an unscaled parent, a point at local z 2 gives 1.44. The scale ends at 1 whatever
    // it was before.
    transform()->SetLocalScale({0.72f, 0.72f, 0.72f});
    const TankFirePointsOffset o = GetFirePointsOffset();
    transform()->SetLocalScale({1, 1, 1});
    return o.Serialize();
}

eng::Transform* AvatarLogicHangingPoint::GetRightHand() {
    // The path is kept after a failed search, so each call tries again until the hand is found,
    // unlike ResolvePaths.
    if (!RightHand && !rightHandPath.empty() && transform() != nullptr) {
        RightHand = transform()->Find(rightHandPath);
    }
    return RightHand.Get();
}

void RegisterCarArtComponents() {
    // The first name stands for all three, so they must go on being registered together.
    if (eng::HasComponentType("TankLogicHangingPoint")) {
        return;
    }
    eng::RegisterComponentType("TankLogicHangingPoint", [](eng::SceneObject& so, std::string_view fields) {
        // With exceptions turned off, malformed text gives a value that is not an object, and the
        // factory reports false instead of throwing.
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<TankLogicHangingPoint>();
        if (!j.is_object()) {
            return false;
        }
        for (const char* n : {"CharacterParent", "Track", "MoveUp", "MoveDown", "TankBody", "PointSmoke"}) {
            if (j.contains(n) && j[n].is_string()) {
                c->SetPath(n, j[n].get<std::string>());
            }
        }
        if (j.contains("FirePoints") && j["FirePoints"].is_object()) {
            for (const char* n : {"Main1", "Main2", "Special1", "Special2", "Avatar"}) {
                if (j["FirePoints"].contains(n) && j["FirePoints"][n].is_string()) {
                    // The prefix must match the names Field knows, or SetPath drops the entry.
                    c->SetPath(std::string("FirePoints.") + n, j["FirePoints"][n].get<std::string>());
                }
            }
        }
        return true;
    });
    eng::RegisterComponentType("AvatarLogicHangingPoint", [](eng::SceneObject& so, std::string_view fields) {
        auto j = nlohmann::json::parse(fields, nullptr, false);
        auto* c = so.AddComponent<AvatarLogicHangingPoint>();
        if (j.is_object() && j.contains("RightHand") && j["RightHand"].is_string()) {
            c->rightHandPath = j["RightHand"].get<std::string>();
        }
        // A missing "RightHand" still counts as success; the hand then stays null unless code sets
        // it.
        return j.is_object();
    });
    eng::RegisterComponentType("CarAppearance", [](eng::SceneObject& so, std::string_view) {
        so.AddComponent<CarAppearance>();
        return true;
    });
}

} // namespace skarn
