#pragma once
// Smallest UI world for tests: a 1920x1080 test host and builders for canvases and controls.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace uitest {

inline eng::TestHostOptions FullHd() {
    eng::TestHostOptions o;
    o.screenWidth = 1920;
    o.screenHeight = 1080;
    return o;
}

class UiTest : public ::testing::Test {
protected:
    eng::TestHost th{FullHd()};

    static eng::RectTransform* Rt(eng::SceneObject* o) {
        return dynamic_cast<eng::RectTransform*>(o->transform());
    }

    // A UI object with a RectTransform under `parent` (null: a root).
    static eng::SceneObject* UiObject(std::string_view name, eng::SceneObject* parent = nullptr) {
        eng::SceneObject* o = eng::SceneObject::Create(name, parent ? parent->transform() : nullptr);
        o->AddComponent<eng::RectTransform>();
        return o;
    }

    // A root canvas with a raycaster.
    static eng::Canvas* MakeCanvas(std::string_view name, int order = 0,
                                   eng::RenderMode mode = eng::RenderMode::ScreenSpaceOverlay) {
        eng::SceneObject* o = UiObject(name);
        auto* c = o->AddComponent<eng::Canvas>();
        c->SetRenderMode(mode);
        c->sortingOrder = order;
        o->AddComponent<eng::Raycaster>();
        return c;
    }

    // A full-stretch child rect of `parent` of the given size centred at `pos` (parent-local).
    static eng::SceneObject* Box(std::string_view name, eng::SceneObject* parent, eng::Vector2 pos,
                                 eng::Vector2 size) {
        eng::SceneObject* o = UiObject(name, parent);
        Rt(o)->SetSizeDelta(size);
        Rt(o)->SetAnchoredPosition(pos);
        return o;
    }

    static eng::Button* MakeButton(std::string_view name, eng::SceneObject* parent, eng::Vector2 pos,
                                   eng::Vector2 size = {200, 100}) {
        eng::SceneObject* o = Box(name, parent, pos, size);
        auto* img = o->AddComponent<eng::Image>();
        auto* b = o->AddComponent<eng::Button>();
        b->SetTargetGraphic(img);
        return b;
    }

    static eng::EventSystem* MakeEventSystem() {
        return eng::SceneObject::Create("EventSystem")->AddComponent<eng::EventSystem>();
    }

    // Screen position of an overlay canvas child's anchored position (canvas centre at the screen centre).
    static eng::Vector2 Screen(eng::Vector2 canvasLocal) {
        return {960.0f + canvasLocal.x, 540.0f + canvasLocal.y};
    }
};

} // namespace uitest
