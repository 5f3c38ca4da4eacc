#pragma once
// The portrait widget of list rows, cards and HUD items: the portrait image and, on templates that show one,
// the ranked-tier frame around it.
// - SetPortrait shows `url` as the portrait's asset; with a frame image, an empty `frame` hides the frame's
//   object, any other shows it with that asset. Without a frame image only the portrait is set.
// - Main thread only. The images are template references (remapped when the template is cloned).
#include <string>

#include "game/ui/UiSeams.h"
#include "platform/engine/scene/Component.h"

namespace orn {
class OrnImage;
}

namespace skarn {

class PlayerPortrait : public eng::Behaviour, public IPlayerPortrait {
public:
    static constexpr const char* PORTRAIT = "portrait";
    static constexpr const char* TIER_FRAME = "tier_frame";

    eng::Ref<orn::OrnImage> ornImage;
    eng::Ref<orn::OrnImage> tierFrameImg;

    void SetPortrait(const std::string& url, const std::string& frame) override;
    void VisitRefs(eng::RefVisitor& v) override { v(ornImage, tierFrameImg); }

    // Puts the widget on a template's "player_portrait" object: the child images ("portrait", and
    // "tier_frame" when `withFrame`) and the component wired to them. Gives the component.
    static PlayerPortrait* Attach(eng::SceneObject& holder, bool withFrame);
};

} // namespace skarn
