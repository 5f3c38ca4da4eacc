// The main battle camera's frame (follow, map constraint, idle shake) for 10,000 frames over a tank moving
// across the map, against a reference that computes the same four far-plane corners, their ground points,
// edge midpoints and clamp with plain glm from prebuilt arrays, in the same run. A frame allocates nothing.
// The figures are medians over stretches of 500 frames, each timed alone, with the camera and with the
// reference back to back, so the three see the same load. Summed whole loops let one loop that another
// process slowed decide the run: on a loaded machine one build's smoke ratio ranged 1.6-3.4 over 8 runs,
// where the median of the stretches stayed within 0.05 of one of two levels, set by the run's machine state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bench/support/AllocCounter.h"
#include "bench/support/BattleBenchKit.h"
#include "bench/support/Target.h"
#include "framework/core/app/App.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/assets/AssetSource.h"
#include "framework/core/scene/Actor.h"
#include "framework/core/scene/ActorCompMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/actors/EntityComp.h"
#include "game/battle/cameras/BattleCameraShakeMgr.h"
#include "game/battle/cameras/BattleConstraintedSquintCameraAI.h"
#include "game/battle/cameras/CameraShake.h"
#include "game/battle/flow/BattleHelper.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/stage/BattleStage.h"
#include "game/battle/physics/phxBody.h"
#include "game/battle/physics/phxFactory.h"
#include "platform/engine/anim/AnimationCurve.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/testing/TestHost.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFrames = 10000;
constexpr int kChunk = 500;

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    const auto mid = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

// The configuration curves and the shake presets, answered at once from memory.
class BenchRes : public orn::IResSlot, public orn::IAssetSource {
public:
    class Handle : public orn::IAssetHandle {
    public:
        Handle(std::string n, eng::Object* a) : name_(std::move(n)), asset_(a) {}
        const std::string& Name() const override { return name_; }
        eng::Object* Asset() const override { return asset_; }
        int RefCount() const override { return refs_; }
        void AddRef() override { ++refs_; }
        void Release() override { --refs_; }

    private:
        std::string name_;
        eng::Object* asset_;
        int refs_ = 0;
    };
    BenchRes() {
        curve.curves.emplace_back("DeadBlur", eng::AnimationCurve::Linear(0, 0, 1, 1));
        CameraShakeData d;
        d.Key = "shake_tank_death";
        shakes.List.push_back(d);
    }
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
    orn::IAssetSource& AssetSource() override { return *this; }
    void GetAssetAsync(const std::string& name, orn::AssetListener l) override {
        l(name, name == CameraShakeDataBase::ASSET_NAME ? &shakesHandle : &curveHandle, 0);
    }
    eng::CurveAsset curve;
    CameraShakeDataBase shakes;
    Handle curveHandle{"battle_curves.asset", &curve};
    Handle shakesHandle{CameraShakeDataBase::ASSET_NAME, &shakes};
};

// The tank's ground point in frame f: a loop that reaches past the map's edges, so the constraint acts.
glm::vec2 Path(int f, float rh, float rv) {
    const float t = static_cast<float>(f) * 0.002f;
    return {std::sin(t) * (rh + 6), std::cos(t * 1.3f) * (rv + 6)};
}

// The same placement and constraint with glm on prebuilt arrays.
struct Reference {
    std::array<glm::vec3, 4> local{}, ground{}, middle{};
    glm::quat rot{};
    float height = 20, tanPitch = 0, sinR = 0, cosR = 0, rh = 0, rv = 0;
    glm::vec3 pos{};

    Reference(const orn::GameCamera& gc, float h, float mapH, float mapV)
        : height(h), rh(mapH + 4), rv(mapV + 5) {
        const eng::Camera* c = gc.EngineCamera();
        const float far = c->farClipPlane, th = std::tan(glm::radians(c->fieldOfView) * 0.5f),
                    a = c->aspect();
        const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int i = 0; i < 4; ++i)
            local[i] = {xy[i][0] * far * th * a, xy[i][1] * far * th, far};
        const eng::Quaternion q = gc.Rotation();
        rot = glm::quat(q.w, q.x, q.y, q.z);
        tanPitch = std::tan(glm::half_pi<float>() - 0.785f);
        sinR = std::sin(0.349f);
        cosR = std::cos(0.349f);
    }
    void Frame(glm::vec2 g) {
        const float d = height * tanPitch;
        pos = {g.x - d * sinR, height, g.y - d * cosR};
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 dir = glm::normalize(rot * local[i]);
            ground[i] = std::fabs(dir.y) < 1e-6f ? pos : pos - dir * (pos.y / dir.y);
        }
        float xmin = std::numeric_limits<float>::max(), zmin = xmin, xmax = -xmin, zmax = -xmin;
        for (int i = 0; i < 4; ++i) {
            middle[i] = (ground[i] + ground[(i + 1) % 4]) * 0.5f;
            xmin = std::min(xmin, middle[i].x);
            xmax = std::max(xmax, middle[i].x);
            zmin = std::min(zmin, middle[i].z);
            zmax = std::max(zmax, middle[i].z);
        }
        glm::vec2 c{};
        if (xmin < -rh) c.x += -rh - xmin;
        if (xmax > rh) c.x -= xmax - rh;
        if (zmin < -rv) c.y += -rv - zmin;
        if (zmax > rv) c.y -= zmax - rv;
        pos += glm::vec3(c.x, 0, c.y);
    }
};

void BM_BattleCamera(benchmark::State& state) {
    std::vector<double> cameraNs, refNs, ratios; // per stretch
    std::uint64_t allocs = 0, frames = 0, constrained = 0;
    bool ready = false;
    {
        eng::TestHost host;
        const orn_bench::HostedApp<BenchRes> app(PHX3D_BENCH_LIB);
        {
            test::BattleTables tables;
            orn::GameMgr& gm = orn::App::GameMgr();
            auto* model = gm.AddModel(std::make_unique<BattleModel>());
            orn_bench::StandardMatch(*model);
            orn_bench::ReadyStage readyStage(host);
            BattleStage* s = readyStage.stage;
            ready = readyStage.ready;

            orn::Actor tank;
            tank.SetGo(eng::SceneObject::Create("tank"));
            auto body = phxFactory::CreateBallBody(*s->PhxWorld(), 0.5f);
            EntityComp* e = tank.CompMgr().AddComp(std::make_unique<EntityComp>(body));
            orn::GameCamera& gc = gm.SceneMgr().Camera();
            BattleConstraintedSquintCameraAI main(e);
            gc.SetCameraAI(main);
            host.Step(2);
            ready = ready && main.ShakeMgr() != nullptr && main.ShakeMgr()->IsReady();
            const float rh = BattleHelper::GetMapRadiusH(), rv = BattleHelper::GetMapRadiusV();
            Reference ref(gc, main.Offset().y + 20, rh, rv);

            // Each stretch of kChunk frames is timed three times back to back, so all three see the same
            // machine load: the target's moves alone, the moves with the camera's frame, and the moves with
            // the reference's. The clock is read twice per stretch, not per frame.
            const auto loop = [&](int first, auto&& frame) {
                const auto t0 = Clock::now();
                for (int f = first; f < first + kChunk; ++f) {
                    const glm::vec2 p = Path(f, rh, rv);
                    body->SetPosition({p.x, p.y, 0});
                    frame(p);
                }
                return std::chrono::duration<double, std::nano>(Clock::now() - t0).count();
            };
            for (auto _ : state) {
                for (int first = 0; first < kFrames; first += kChunk) {
                    const double base = loop(first, [](glm::vec2) {});
                    const orn_bench::AllocScope scope;
                    const double withCamera = loop(first, [&](glm::vec2) {
                        main.Update();
                        constrained += main.ConstraintOffset().x != 0 || main.ConstraintOffset().y != 0;
                    });
                    allocs += scope.Count();
                    const double withRef = loop(first, [&](glm::vec2 p) {
                        ref.Frame(p);
                        benchmark::DoNotOptimize(ref.pos);
                    });
                    const double cam = withCamera - base, rf = withRef - base;
                    cameraNs.push_back(cam / kChunk);
                    refNs.push_back(rf / kChunk);
                    ratios.push_back(rf > 0 ? cam / rf : std::numeric_limits<double>::infinity());
                }
                frames += kFrames;
            }
            gc.SetCameraAI(nullptr);
            readyStage.Close();
        }
    }
    orn_bench::AtMost(state, "allocs_per_frame", frames > 0 ? static_cast<double>(allocs) / frames : 0, 0);
    orn_bench::AtMost(state, "ratio_vs_reference", Median(ratios), 2.0);
    state.counters["camera_ns_per_frame"] = Median(cameraNs);
    state.counters["reference_ns_per_frame"] = Median(refNs);
    state.counters["constrained_frames"] = static_cast<double>(constrained);
    if (!ready) orn_bench::Fail(state, "the stage or the shake presets never got ready");
    if (constrained == 0) orn_bench::Fail(state, "the path never reached the constraint");
    if (allocs != 0) orn_bench::Fail(state, "a camera frame allocated");
}

BENCHMARK(BM_BattleCamera)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace skarn
