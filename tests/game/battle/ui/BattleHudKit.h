#pragma once
// Fixture of the battle HUD tests: the skill fixture's match (six players, local player 1 of camp 1, a fake
// stage with the match clock), the HUD layers "ui_scene", "ui_game_core" and "ui_foreground", and the shipped
// HUD frame templates served from the kit's bundle store; frames are loaded and opened as the battle view
// does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/ui/frames/GUIFrame.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "game/battle/ui/BattleHudTemplates.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "tests/game/battle/skills/SkillTestKit.h"

namespace skarn::test {

class HudFixture : public SkillFixture {
protected:
    static constexpr const char* SCENE_LAYER = "ui_scene";
    static constexpr const char* CORE_LAYER = "ui_game_core";
    static constexpr const char* FOREGROUND_LAYER = "ui_foreground";

    HudFixture() {
        orn::GUIFrameLayer scene;
        scene.SetName(SCENE_LAYER);
        scene.Order = 4;
        scene.AllowMulti = true;
        orn::GUIFrameLayer core;
        core.SetName(CORE_LAYER);
        core.Order = 5;
        core.AllowMulti = true;
        orn::GUIFrameLayer fore;
        fore.SetName(FOREGROUND_LAYER);
        fore.Order = 12;
        fore.AllowMulti = true;
        Prepare(MakeConfig({scene, core, fore}));
        for (auto& [name, builder] : BattleHudTemplates::Frames()) {
            store().Add(name, builder);
            res().AddAsset(name, store().bundle());
        }
        th().Step();
    }

    // Loads the frame `id` on `layer` with `logic` (closed type Deactive) and waits for its root.
    orn::GUIFrame* Load(const char* id, const char* layer, std::shared_ptr<orn::GUIFrameLogic> logic) {
        auto info = std::make_shared<orn::GUIFrameInfo>();
        info->ID = id;
        info->Layer = fm().GetGUIFrameLayer(layer);
        info->Logic = std::move(logic);
        info->ClosedType = orn::GUIFrameClosedType::Deactive;
        fm().Load(info);
        EXPECT_TRUE(th().StepUntil([&] { return Frame(id) != nullptr && Frame(id)->IsRootLoaded(); }, 30))
            << id;
        return Frame(id);
    }
    orn::GUIFrame* Open(const char* id, const char* layer, std::shared_ptr<orn::GUIFrameLogic> logic) {
        orn::GUIFrame* f = Load(id, layer, std::move(logic));
        if (f == nullptr) return nullptr;
        fm().Open(f->FrameInfo());
        EXPECT_TRUE(th().StepUntil([&] { return Ready(id); }, 30)) << id;
        return f;
    }
    orn::GUIFrame* Frame(const char* id) { return fm().GetFrame(id); }
    bool Ready(const char* id) {
        orn::GUIFrame* f = Frame(id);
        return f != nullptr && f->State() == orn::GUIFrame::FrameState::Ready;
    }
    eng::SceneObject* Part(const char* id, const char* path) {
        orn::GUIFrame* f = Frame(id);
        if (f == nullptr || f->Root() == nullptr) return nullptr;
        eng::Transform* t = *path == '\0' ? f->Root()->transform() : f->Root()->transform()->Find(path);
        return t != nullptr ? t->sceneObject() : nullptr;
    }
    template <class T> T* Comp(const char* id, const char* path) {
        eng::SceneObject* o = Part(id, path);
        return o != nullptr ? o->GetComponent<T>() : nullptr;
    }
    // The calls an animator recorded that start with `prefix` ("SetTrigger:", "Evaluate:"), then forgotten.
    static std::vector<std::string> Calls(eng::Animator* a, const std::string& prefix = "SetTrigger:") {
        std::vector<std::string> out;
        if (a == nullptr) return out;
        for (const std::string& c : a->calls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c.substr(prefix.size()));
        a->ClearCalls();
        return out;
    }
};

} // namespace skarn::test
