/*
 * Turns paint requests into splat records and queues them in SplatManagerSystem. Round paint goes
 * through a coroutine that queues a larger splat each frame until full size, while a sniper
 * bullet's path is queued at once as a single stroke. The AddSplat overloads differ only in how
 * they place and scale the box; all of them end in Push. The camp picks the colour channel of the
 * mask.
 */
#include "game/battle/ground/BattleSplatV2.h"

#include <cmath>
#include <numbers>

#include "framework/core/time/CoroutineMgr.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/flow/SkillMapEvents.h"
#include "platform/engine/host/Routine.h"
#include "platform/engine/math/Mathf.h"
#include "platform/engine/math/Matrix4x4.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/math/Random.h"

namespace skarn {

namespace {

// The stored matrix is the inverse, so it takes a world position into the splat's own unit space.
void Push(eng::Vector3 pos, eng::Quaternion rot, eng::Vector3 scale, eng::Vector4 bias, eng::Vector4 mask,
          float fill, float shape) {
    Splat s;
    s.splatMatrix = eng::Matrix4x4::TRS(pos, rot, scale).inverse();
    s.channelMask = mask;
    s.scaleBias = bias;
    s.fill = fill;
    s.shapeTexIndex = shape;
    SplatManagerSystem::instance().AddSplat(s);
}

// The first two components are the size of one texture cell and the last two its offset: 4 by 2
// cells give {0.25, 0.5, 0, 0}.
eng::Vector4 FirstCell() {
    const SplatManagerSystem& q = SplatManagerSystem::instance();
    return {1.0f / static_cast<float>(q.splatsX), 1.0f / static_cast<float>(q.splatsY), 0, 0};
}

eng::Routine GrowRound(eng::Vector3 pos, float radius, eng::Vector4 mask, float fill, float shape,
                       bool useDelay) {
    if (useDelay)
        for (int i = 0; i < static_cast<int>(BattleSplatV2::DELAY_FRAME); ++i)
            co_await eng::NextFrame();
    float count = BattleSplatV2::START_FRAME;
    while (true) {
        // Counting before drawing skips the size at START_FRAME itself and makes the last splat
        // the one where count reaches ANIM_FRAME, at full radius. Arguments are taken by value
        // because the routine outlives its caller's frame.
        count += 1;
        BattleSplatV2::AddSplat(pos, radius * BattleSplatV2::GetSinRatio(count), mask, fill, shape);
        if (count >= BattleSplatV2::ANIM_FRAME) co_return;
        co_await eng::NextFrame();
    }
}

eng::Routine GrowStroke(eng::Vector3 a, eng::Vector3 b, float width, eng::Vector4 mask, float fill,
                        float shape) {
    float count = BattleSplatV2::START_FRAME;
    while (true) {
        count += 1;
        // Only the width grows; the stroke has its full length from the first splat.
        BattleSplatV2::AddSplat(a, b, width * BattleSplatV2::GetRatio(count), mask, fill, shape);
        if (count >= BattleSplatV2::ANIM_FRAME) co_return;
        co_await eng::NextFrame();
    }
}

} // namespace

eng::Vector4 BattleSplatV2::GetColorByCamp(std::int32_t camp) {
    // Camp 2 alone gets the second channel; any other value, including the 0 used when there is no
    // model, gets the first.
    return camp == 2 ? eng::Vector4(0, 1, 0, 1) : eng::Vector4(1, 0, 0, 1);
}

float BattleSplatV2::GetRatio(float cur) {
    return eng::Mathf::Clamp01(cur / ANIM_FRAME);
}

float BattleSplatV2::GetSinRatio(float cur) {
    // A quarter sine wave grows fast and then eases out: halfway through it gives sin(45°), about
    // 0.71, where GetRatio gives 0.5.
    return eng::Mathf::Clamp01(std::sin(cur / ANIM_FRAME * std::numbers::pi_v<float> * 0.5f));
}

void BattleSplatV2::RadiusPaint(float paintRadius, eng::Vector3 pos, std::int32_t camp, bool useDelay) {
    // A zero radius would mean a zero scale, and such a matrix has no inverse for Push to store.
    if (eng::Mathf::Approximately(paintRadius, 0.0f)) return;
    DoAddSplat(pos, paintRadius, GetColorByCamp(camp), SplatFill::BY_TEX, SplatShapeTexIndex::ROUND,
               useDelay);
}

void BattleSplatV2::OnSniperBulletFlyPaint(const orn::Event& e) {
    const auto* m = dynamic_cast<const SkillActorMoveSplatEvent*>(&e);
    if (m == nullptr) return;
    BattleModel* model = BattleHelper::Model();
    const std::int32_t camp = model != nullptr ? model->GetPlayerDataByActorId(m->CasterPlayerId).camp : 0;
    AddSplat(m->newPos, m->lastPos, m->PaintWidth, GetColorByCamp(camp), SplatFill::BY_TEX,
             SplatShapeTexIndex::SQUARD);
}

void BattleSplatV2::AddSplat(eng::Vector3 pos, float radius, eng::Vector4 mask, float fill,
                             float shapeTexIndex) {
    const SplatManagerSystem& q = SplatManagerSystem::instance();
    const float sx = static_cast<float>(q.splatsX), sy = static_cast<float>(q.splatsY);
    // The 0.99 keeps the floored value below the column count even at the top of the range: 4
    // columns give at most floor(3.96) = 3. GrowRound calls this every frame, so each step may
    // show a different cell.
    const float c = std::floor(eng::Random::Range(0.0f, sx * 0.99f));
    const float r = std::floor(eng::Random::Range(0.0f, sy * 0.99f));
    const float d = 2 * radius;
    Push(pos, eng::Quaternion::identity(), {d, d, d}, {1 / sx, 1 / sy, c / sx, r / sy}, mask, fill,
         shapeTexIndex);
}

void BattleSplatV2::AddSplat(eng::Vector3 newPos, eng::Vector3 oldPos, float width, eng::Vector4 mask,
                             float fill, float shapeTexIndex) {
    newPos.y = 0;
    oldPos.y = 0;
    const eng::Vector3 centre = (newPos + oldPos) * 0.5f;
    const float length = (newPos - oldPos).magnitude();
    // LookRotation aims local z along the stroke, and the 90 degree turn about up puts local x
    // there instead. That matches the scale below, with length on x and width on z.
    const eng::Quaternion rot =
        eng::Quaternion::LookRotation(oldPos - centre) * eng::Quaternion::AngleAxis(90, eng::Vector3::up());
    Push(centre, rot, {length, 0.4f, width}, FirstCell(), mask, fill, shapeTexIndex);
}

void BattleSplatV2::AddSplat(const eng::Rect& rect, eng::Vector4 mask, float fill, float shapeTexIndex) {
    const eng::Vector2 c = rect.center();
    // The rectangle lies on the ground plane, so its y and height become world z.
    Push({c.x, 0, c.y}, eng::Quaternion::identity(), {rect.width, 0.2f, rect.height}, FirstCell(), mask, fill,
         shapeTexIndex);
}

void BattleSplatV2::DoAddSplat(eng::Vector3 pos, float radius, eng::Vector4 mask, float fill,
                               float shapeTexIndex, bool useDelay) {
    orn::CoroutineMgr::RunCo(GrowRound(pos, radius, mask, fill, shapeTexIndex, useDelay));
}

void BattleSplatV2::DoAddSplat(eng::Vector3 newPos, eng::Vector3 oldPos, float width, eng::Vector4 mask,
                               float fill, float shapeTexIndex) {
    orn::CoroutineMgr::RunCo(GrowStroke(newPos, oldPos, width, mask, fill, shapeTexIndex));
}

} // namespace skarn
