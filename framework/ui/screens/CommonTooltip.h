#pragma once
// A bubble with a text and an arrow pointing at a pressed widget ("ui_tooltip" on "ui_foreground"). It
// is placed at the end of the frame its in-transition begins, on the side with more room, kept at least
// 10 canvas units inside the canvas, its arrow shifted back so it still points at the point.
// - The frame is reused (closed type Deactive). Config is shared with the caller: the resolved side is
//   written back into it, so a reused Config keeps the side resolved the first time.
// - The placement is bound weakly to the logic. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Vector.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Image;
class Text;
} // namespace eng

namespace orn {

class CommonTooltipLogic : public GUIFrameLogic, public eng::Tracked {
public:
    enum class Alignment : std::int32_t {
        Center = 0,
        Horizontal = 1,
        Vertical = 2,
        Right = 3,
        Left = 4,
        Top = 5,
        Bottom = 6,
    };

    class Config {
    public:
        std::string message;
        eng::Vector2 screenPoint{0.0f, 0.0f};
        eng::Vector2 offset{0.0f, 0.0f};
        Alignment alignment = Alignment::Center;
    };
    using ConfigPtr = std::shared_ptr<Config>;

    // What the placement needs, in the units of the root's parent (its origin at the canvas centre).
    struct PlacementInput {
        eng::Vector2 screenSize;  // screen pixels
        eng::Vector2 screenPoint; // the config's point
        eng::Vector2 offset;      // the config's offset
        Alignment alignment;      // requested side
        eng::Vector2 localPoint;  // the point in the root parent's local space
        eng::Vector2 bounds;      // background with its children
        float backgroundWidth;
        float backgroundHeight;
        float arrowWidth;
        eng::Vector2 canvasSize;
    };
    struct Placement {
        Alignment side;
        eng::Vector2 bubble; // the root's anchored position
        eng::Vector2 arrow;  // the arrow's anchored position
        bool arrowShown;
        eng::Quaternion arrowRotation; // world rotation
    };

    static constexpr const char* RES_ID = "ui_tooltip";
    static constexpr std::int32_t MIN_DISTANCE_FROM_SCREEN_EDGE = 10;
    const float ARROW_CONTENT_OFFSET = 10.0f;
    const eng::Vector3 ARROW_INIT_ROTATE{180.0f, 0.0f, 90.0f};

    explicit CommonTooltipLogic(ConfigPtr config = nullptr) : curConfig_(std::move(config)) {}

    static void Open(const ConfigPtr& config);
    static void Close();
    void SetData(const ConfigPtr& config) { curConfig_ = config; }

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;

    // The side resolved for a request (Horizontal/Vertical by the viewport point); others unchanged.
    static Alignment Resolve(Alignment requested, eng::Vector2 viewportPoint);
    // lo when x < lo, else hi when x > hi, else x (lo may exceed hi for a bubble larger than the canvas).
    static float ClampEdge(float x, float lo, float hi);
    Placement ComputePlacement(const PlacementInput& in) const;

    const ConfigPtr& curConfig() const { return curConfig_; }
    eng::Text* contentTxt() const { return contentTxt_.Get(); }
    eng::Image* arrowImg() const { return arrowImg_.Get(); }
    eng::Image* backgroundImg() const { return backgroundImg_.Get(); }

private:
    void Place();

    eng::Weak<eng::Text> contentTxt_;
    eng::Weak<eng::Image> arrowImg_;
    eng::Weak<eng::Image> backgroundImg_;
    ConfigPtr curConfig_;
};

} // namespace orn
