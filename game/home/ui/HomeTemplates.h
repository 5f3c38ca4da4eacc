#pragma once
// The home screens' parts that ship with the client (as "<name>.prefab" in the host's built-in catalogue,
// listed in the package's "home.bundle"):
// - the showroom: the standing and seated avatar models of "avatar_a" (ShowroomAvatarNames(): an animator
//   with "idle" on layer 0 and the avatar triggers, a skinned "body"), the chest models (the store's
//   StoreTemplates::ChestNames(), without the store's hook), the two effects (EffectNames()) and the two
//   materials (MaterialNames(), asset kind "material": the hologram's "_alpha", the glow's "_ramp");
// - the frames "ui_show_tank" and "ui_blueprint_confirm_dialog" with the child paths their logics bind.
// - the garage's frames and effect (GarageTemplates);
// - the reward fly frame "ui_sequence_image" (its "seq_img_container" fills it) and its flier "seq_img_item"
//   (an image sequence moved by an eased position tween);
// - RegisterSceneComponents makes the scene component "ExhibitionCamera" known: the camera rig's scripted
//   animator (seven move triggers, four position bools; every move ends with the camera hook's end event).
// Main thread only; Register is idempotent per host and keeps a template already registered by that name.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/TemplateCatalog.h"

namespace eng {
struct AnimatorScript;
class SceneObject;
} // namespace eng

namespace skarn {

class HomeTemplates {
public:
    static constexpr const char* SEQUENCE_IMAGE = "ui_sequence_image.prefab";
    static constexpr const char* SEQ_IMG_ITEM = "seq_img_item.prefab";

    static constexpr const char* MATERIAL_KIND = "material";
    static constexpr const char* CAMERA_COMPONENT = "ExhibitionCamera";
    static constexpr float CAMERA_MOVE_SECONDS = 0.5f;

    static eng::TemplateBuilder SequenceImage();
    static eng::TemplateBuilder SeqImgItemTpl();
    static eng::TemplateBuilder ShowTankFrame();
    static eng::TemplateBuilder BlueprintDialog();
    static std::vector<std::string> ShowroomAvatarNames();
    static std::vector<std::string> EffectNames();
    static std::vector<std::string> MaterialNames();
    // Every template name Register adds.
    static std::vector<std::string> Names();
    static std::shared_ptr<eng::AnimatorScript> CameraScript();
    static std::shared_ptr<eng::AnimatorScript> AvatarScript();
    // The showroom scene "sc_exhibition" as a scene description.
    static std::string ExhibitionSceneJson();
    static void RegisterSceneComponents();
    static void RegisterMaterialKind();
    static void Register();
};

} // namespace skarn
