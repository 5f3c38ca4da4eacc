#pragma once
// Presses through the event system at the centre of an object of a shown frame, as a finger would: the
// press reaches whatever lies on top there, so a wrong layout or a hidden button shows up as a lost click.
#include <gtest/gtest.h>

#include <string_view>

#include "game/ui/UiFind.h"
#include "platform/engine/camera/Camera.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"

namespace skarn::test {

// The screen point of `obj`'s position (overlay canvases live in screen pixels).
inline eng::Vector2 ScreenPointOf(const eng::SceneObject* obj) {
    eng::Canvas* c = eng::Canvas::Of(obj);
    const eng::Camera* cam = c != nullptr ? c->rootCanvas()->eventCamera() : nullptr;
    const eng::Vector3 p = obj->transform()->position();
    if (cam == nullptr) return {p.x, p.y};
    const eng::Vector3 s = cam->WorldToScreenPoint(p);
    return {s.x, s.y};
}

// Presses and releases at the centre of `path` under `root`.
inline void Tap(eng::PointerSim& pointer, eng::SceneObject* root, std::string_view path) {
    eng::SceneObject* o = ui::FindObj(root, path);
    ASSERT_NE(o, nullptr) << path;
    pointer.Click(ScreenPointOf(o));
}

} // namespace skarn::test
