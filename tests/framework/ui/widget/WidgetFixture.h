#pragma once
// Widget tests: the GUI fixture (for the GUI bus) on a 1920x1080 screen, with an event system, an overlay
// canvas with a raycaster and a pointer driver; a recorder of "OrnButtonClickEvent" on the GUI bus.
#include <string>
#include <vector>

#include "framework/core/events/EventMgr.h"
#include "framework/ui/widget/OrnButtons.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/WidgetKit.h"

namespace orn::testing {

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
