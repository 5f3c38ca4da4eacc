#pragma once
// Turns paint requests (a round paint growing over a few frames, a stroke along a moving skill actor) into
// splats for the splat queue. The queue is emptied when it is built and destroyed; growing paints already
// started keep adding their splats until they end. Main thread only.
#include <cstdint>

#include "game/battle/render/Splat.h"
#include "platform/engine/math/Rect.h"
#include "platform/engine/math/Vector.h"

namespace orn {
class Event;
}

namespace skarn {

class BattleSplatV2 {
public:
    static constexpr float START_FRAME = 8.0f;
    static constexpr float ANIM_FRAME = 14.0f;
    static constexpr float DELAY_FRAME = 3.0f;
    enum class PaintChannel : int { R = 0, G = 1 };

    BattleSplatV2() { Start(); }
    void Start() { SplatManagerSystem::instance().Clear(); }
    void Destroy() { SplatManagerSystem::instance().Clear(); }
    bool IsReady() const { return true; }

    static PaintChannel GetPaintChannelByCamp(std::int32_t camp) {
        return camp == 2 ? PaintChannel::G : PaintChannel::R;
    }
    static eng::Vector4 GetColorByCamp(std::int32_t camp);
    static float GetRatio(float cur);
    static float GetSinRatio(float cur);

    // A radius of 0 paints nothing.
    void RadiusPaint(float paintRadius, eng::Vector3 pos, std::int32_t camp, bool useDelay);
    void OnSniperBulletFlyPaint(const orn::Event& e);

    static void AddSplat(eng::Vector3 pos, float radius, eng::Vector4 mask, float fill, float shapeTexIndex);
    static void AddSplat(eng::Vector3 newPos, eng::Vector3 oldPos, float width, eng::Vector4 mask, float fill,
                         float shapeTexIndex);
    static void AddSplat(const eng::Rect& rect, eng::Vector4 mask, float fill, float shapeTexIndex);
    // Growing forms, one splat per frame as routines.
    static void DoAddSplat(eng::Vector3 pos, float radius, eng::Vector4 mask, float fill, float shapeTexIndex,
                           bool useDelay);
    static void DoAddSplat(eng::Vector3 newPos, eng::Vector3 oldPos, float width, eng::Vector4 mask,
                           float fill, float shapeTexIndex);
};

} // namespace skarn
