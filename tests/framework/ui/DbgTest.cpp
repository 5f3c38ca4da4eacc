/*
 * Opens one screen on the "single" layer, raycasts at a fixed screen point, and prints to stderr
 * every hit and then the transform chain from the screen's button up to the top of the hierarchy.
 * Nothing is asserted, so the result has to be read from the output.
 */
#include <gtest/gtest.h>
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Canvas.h"
#include "tests/support/ui/GuiFixture.h"
#include "tests/support/uikit/gui/GuiKit.h"
namespace orn::testing {
class DbgT : public GuiFixture {};
TEST_F(DbgT, X) {
    PrepareTestLayers();
    AddScreen(guikit::FullScreen("ui_panel_a"));
    fm().Open(Info("ui_panel_a", "single"));
    // Three frames give the screen's load time to finish, since its root is read right after.
    th().Step(3);
    auto* root = fm().GetFrame("ui_panel_a")->Root();
    std::vector<eng::RaycastResult> out;
    eng::EventSystem::current()->RaycastAll({640, 360}, out);
    for (auto& r : out) fprintf(stderr, "hit %s order %d\n", r.gameObject->name().c_str(), r.sortingOrder);
    // If Find returns null, the loop body never runs.
    for (eng::Transform* t = root->transform()->Find("Button"); t; t = t->parent()) {
        auto* rt = dynamic_cast<eng::RectTransform*>(t);
        eng::Vector3 c[4]; if (rt) rt->GetWorldCorners(c);
        if (rt) fprintf(stderr, "  amin=(%f,%f) amax=(%f,%f) sd=(%f,%f) piv=(%f,%f) lp=(%f,%f) ls=%f\n", rt->anchorMin().x, rt->anchorMin().y, rt->anchorMax().x, rt->anchorMax().y, rt->sizeDelta().x, rt->sizeDelta().y, rt->pivot().x, rt->pivot().y, rt->localPosition().x, rt->localPosition().y, rt->localScale().x);
        fprintf(stderr, "%s active=%d rt=%d  bl=(%f,%f) tr=(%f,%f) canvas=%d\n", t->sceneObject()->name().c_str(), t->sceneObject()->activeInHierarchy(), rt!=nullptr, c[0].x, c[0].y, c[2].x, c[2].y, t->sceneObject()->GetComponent<eng::Canvas>()!=nullptr);
    }
}
}
