#pragma once
// The showroom map over the real resource manager: the shipped home and battle templates in a cached bundle
// ("models"), the showroom scene ("scene"), the two materials, and an effect "fx_late.prefab" in a bundle the
// update server serves (so it arrives after cached assets). A started application with the battle kit's
// tables (car skins skin_a/skin_b, paints, the avatar "avatar_a"); the map gets a seeded random generator.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/garage/UserGarageModel.h"
#include "game/home/HomeOpMgr.h"
#include "game/home/ui/HomeMap.h"
#include "game/home/ui/HomeTemplates.h"
#include "game/startup/login/LoginTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/assets/TemplateCatalog.h"
#include "platform/engine/scene/SceneObject.h"
#include "protocol/car_chest.pb.h"
#include "tests/framework/res/bundles/BundleEnv.h"
#include "tests/support/battle/BattleTables.h"

namespace skarn::test {

class ShowroomTest : public ::testing::Test {
protected:
    static constexpr const char* LATE_FX = "fx_late.prefab";
    static constexpr const char* AVATAR = "avatar_a";
    static constexpr const char* LOCK_MAT_JSON = R"({"shader":"fx_lock","properties":{"_alpha":"float"}})";
    static constexpr const char* GLOW_MAT_JSON = R"({"shader":"fx_glow","properties":{"_ramp":"texture"}})";

    orn_test::BundleEnv e;
    std::unique_ptr<BattleTables> tables;
    HomeMap* map = nullptr;
    std::string lockMat = LOCK_MAT_JSON;

    void SetUp() override {
        LoginTemplates::RegisterTemplateKind();
        BattleTemplates::Register();
        HomeTemplates::Register();
        auto cat = eng::TemplateCatalog::Builtin();
        if (!cat->Has(LATE_FX)) cat->Add(LATE_FX, BattleTemplates::Effect(LATE_FX, 1.0f));
        eng::BundleWriter scene, models, late;
        std::string assets = std::string(HomeMap::SCENE_NAME) + ":scene\n";
        scene.Add(HomeMap::SCENE_NAME, "scene", HomeTemplates::ExhibitionSceneJson());
        for (const char* car : {"tank_skin_a.prefab", "tank_skin_b.prefab"})
            AddTemplate(models, assets, car);
        for (const std::string& n : HomeTemplates::Names())
            AddTemplate(models, assets, n);
        models.Add(HomeMap::CAR_LOCKED_MAT_NAME, HomeTemplates::MATERIAL_KIND, lockMat);
        models.Add(HomeMap::CAR_UPGRADE_MAT_NAME, HomeTemplates::MATERIAL_KIND, GLOW_MAT_JSON);
        assets += std::string(HomeMap::CAR_LOCKED_MAT_NAME) + ":models\n";
        assets += std::string(HomeMap::CAR_UPGRADE_MAT_NAME) + ":models\n";
        late.Add(LATE_FX, "template", LATE_FX);
        assets += std::string(LATE_FX) + ":late\n";
        e.Cache("scene", scene.Bytes());
        e.Cache("models", models.Bytes());
        e.Serve("late", late.Bytes());
        e.Package("asset_map.txt", assets);
        e.Package("bundle_map.txt", "X:Y\n");
        orn::ResMgrConfig c = e.Config();
        c.asset_map_stream_file = "asset_map.txt";
        c.bundle_map_stream_file = "bundle_map.txt";
        ASSERT_TRUE(e.Ready(c));
        orn::App::Start(orn::App::AppConfig{});
        // The application runs one update per frame, as the engine entry drives it.
        e.env.perFrame.push_back([] {
            if (orn::App* app = orn::App::Instance()) app->Update();
        });
        tables = std::make_unique<BattleTables>();
    }
    void TearDown() override {
        if (HasFailure()) DumpLog();
        orn::App::Destroy();
        tables.reset();
    }
    static void AddTemplate(eng::BundleWriter& w, std::string& assets, const std::string& name) {
        w.Add(name, "template", name);
        assets += name + ":models\n";
    }

    void DumpLog() {
        for (const auto& l : e.env.Host().Lines())
            std::cout << "log: " << l.text << "\n";
    }
    // Frames until `pred` holds, at most 10 s of game time.
    bool Until(const std::function<bool()>& pred) { return e.env.Host().StepUntil(pred, 600); }
    orn::SceneMgr& sm() { return orn::App::GameMgr().SceneMgr(); }
    // Installs a fresh map and waits for its scene.
    HomeMap& Install(bool wait = true) {
        auto m = std::make_unique<HomeMap>(e.res.get(), eng::RandomGenerator(7));
        map = m.get();
        sm().SetMap(std::move(m));
        if (wait) EXPECT_TRUE(Until([&] { return map->IsSceneLoaded(); }));
        return *map;
    }
    eng::Animator* Cam() const { return map->ExhibitionAnimator(); }
    static CarModelData CarA() { return {"paint_a", "skin_a"}; }
    static CarModelData CarB() { return {"paint_b", "skin_b"}; }
    bool HasError(const std::string& text) { return e.env.Host().HasLine(eng::LogKind::Error, text); }
    bool HasLine(const std::string& text) {
        for (auto k : {eng::LogKind::Info, eng::LogKind::Warning, eng::LogKind::Error})
            if (e.env.Host().HasLine(k, text)) return true;
        return false;
    }
    // The car's animator under "tank_root".
    eng::Animator* CarAnimator() const {
        eng::SceneObject* car = map->CarModel();
        eng::Transform* root = car ? car->transform()->Find("tank_root") : nullptr;
        return root ? root->sceneObject()->GetComponent<eng::Animator>() : nullptr;
    }
    // Shows a car (and optionally the avatar) and waits until it is visible.
    void ShowCar(const CarModelData& car, const std::string& avatar = AVATAR) {
        map->UpdateCarModel(car, avatar, "", false);
        const bool shown = Until([&] { return map->CarModel() && map->CarModel()->activeSelf(); });
        if (!shown) DumpLog();
        ASSERT_TRUE(shown);
    }
    UserGarageModel& OwnCar(const std::string& carId, const std::string& skin) {
        auto* garage = orn::App::GameMgr().GetModel<UserGarageModel>();
        if (garage == nullptr) garage = orn::App::GameMgr().AddModel(std::make_unique<UserGarageModel>());
        proto::CarInfo info;
        info.set_carid(carId);
        info.set_skininuse(skin);
        garage->AddCarToGarage(info);
        return *garage;
    }
};

} // namespace skarn::test
