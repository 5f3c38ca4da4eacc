#pragma once
// The kit's stage, loaded, with its camera manager and the scene camera at hand.
#include <gtest/gtest.h>

#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "game/battle/cameras/BattleCameraMgr.h"
#include "tests/game/battle/flow/StageKit.h"

namespace skarn::test {

class CameraKit : public StageKit {
protected:
    void SetUp() override {
        stage = Install();
        LoadAll(*stage);
        mgr = stage->CamMgr();
        ASSERT_NE(mgr, nullptr);
    }
    orn::GameCamera& Cam() { return gm().SceneMgr().Camera(); }

    BattleStage* stage = nullptr;
    BattleCameraMgr* mgr = nullptr;
};

} // namespace skarn::test
