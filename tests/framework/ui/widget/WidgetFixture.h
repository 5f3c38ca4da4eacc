#pragma once
// Widget tests: the GUI fixture (for the GUI bus) on a 1920x1080 screen, with an event system, an overlay
// canvas with a raycaster and a pointer driver; a recorder of "OrnButtonClickEvent" on the GUI bus.
#include <string>
#include <vector>

#include <functional>

#include "framework/core/events/EventMgr.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/widget/OrnButtons.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/WidgetKit.h"

namespace orn::testing {

namespace widget_fixture {
namespace {
// Internal linkage: clang-14 cannot emit a coroutine of an inline function.
eng::Routine EmptyRoutine() {
    co_return;
}
} // namespace
} // namespace widget_fixture

class WidgetFixture : public GuiFixture {
protected:
    WidgetFixture() {
        eng::Screen::SetResolution(1920, 1080);
        eng::SceneObject::Create("EventSystem")->AddComponent<eng::EventSystem>();
        canvasObj = uikit::WidgetObject("Canvas", nullptr, {}, {1920, 1080});
        canvasObj->AddComponent<eng::Canvas>()->SetRenderMode(eng::RenderMode::ScreenSpaceOverlay);
        canvasObj->AddComponent<eng::Raycaster>();
        fm().EventMgr().RegisterHandler(OrnButtonEventHook::OrnButtonClickEvent::NAME,
                                        EventMgr::EventHandler(this, &WidgetFixture::OnClickEvent));
    }

    // The one routine `start` runs on the timer host, found between two empty routines (the host numbers
    // routines in start order); empty when `start` started none or more than one.
    static eng::RoutineHandle RoutineStartedBy(const std::function<void()>& start) {
        const eng::RoutineHandle before = CoroutineMgr::RunCo(widget_fixture::EmptyRoutine());
        start();
        const eng::RoutineHandle after = CoroutineMgr::RunCo(widget_fixture::EmptyRoutine());
        if (!before || after.id != before.id + 2) return {};
        return eng::RoutineHandle{before.id + 1};
    }
    // The routine still waits on the host.
    static bool Running(const eng::RoutineHandle& h) { return h && !h.await_ready(); }

    // Screen point of a canvas-local position (the overlay canvas is centred on the screen).
    static eng::Vector2 At(eng::Vector2 local) { return {960.0f + local.x, 540.0f + local.y}; }

    eng::SceneObject* canvasObj = nullptr;
    eng::PointerSim ptr;
    std::vector<eng::Button*> clickEvents;

private:
    static void OnClickEvent(void* self, const Event& e) {
        auto& ev = static_cast<const OrnButtonEventHook::OrnButtonClickEvent&>(e);
        static_cast<WidgetFixture*>(self)->clickEvents.push_back(ev.Button);
    }
};

} // namespace orn::testing
