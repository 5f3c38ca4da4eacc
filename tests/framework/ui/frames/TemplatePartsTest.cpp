// The building blocks of code-built templates: a child is always new, a path reuses what it finds.
#include "framework/ui/frames/TemplateParts.h"

#include <gtest/gtest.h>

#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/RectTransform.h"

namespace {

using orn::tmpl::At;
using orn::tmpl::Child;
using orn::tmpl::Node;
using orn::tmpl::Param;
using orn::tmpl::Path;

// The host is declared before root, so it exists when the root object is created and is destroyed
// after the pointer is gone.
class TemplatePartsTest : public ::testing::Test {
protected:
    eng::TestHost th;
    eng::SceneObject* root = eng::SceneObject::Create("root");
};

// Tells the two kinds of object apart by the dynamic type of their transform.
bool HasRect(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform()) != nullptr;
}

TEST_F(TemplatePartsTest, ChildIsNewEachTimeWithARectangle) {
    eng::SceneObject& a = Child(*root, "a");
    // The last argument is the active state. Reusing the name "a" must still give a second object,
    // so the root ends with two children.
    eng::SceneObject& again = Child(*root, "a", false);
    EXPECT_NE(&a, &again);
    EXPECT_TRUE(HasRect(a));
    EXPECT_TRUE(a.activeSelf());
    EXPECT_FALSE(again.activeSelf());
    EXPECT_EQ(2, root->transform()->childCount());
}

TEST_F(TemplatePartsTest, NodeIsNewEachTimeWithAPlainTransformUnderItsParent) {
    eng::SceneObject& model = Node(*root, "model");
    eng::SceneObject& again = Node(*root, "model");
    EXPECT_NE(&model, &again);
    EXPECT_FALSE(HasRect(model));
    EXPECT_TRUE(model.activeSelf());
    EXPECT_EQ(root->transform(), model.transform()->parent());
    // With two children of the same name, Find returns the first one made.
    EXPECT_EQ(&model, root->transform()->Find("model")->sceneObject());
    EXPECT_EQ(2, root->transform()->childCount());
}

TEST_F(TemplatePartsTest, PathMakesMissingSegmentsAndLeavesFoundOnesAsTheyAre) {
    eng::SceneObject& hidden = Child(*root, "panel", false);
    // Only "panel" exists, so "body" and "text" are created below it. Asking for the same path
    // again returns the same text object, and the root keeps its single child.
    eng::SceneObject& text = Path(*root, "panel/body/text");
    EXPECT_EQ(&hidden, text.transform()->parent()->parent()->sceneObject());
    EXPECT_FALSE(hidden.activeSelf()); // found, so not switched on
    EXPECT_TRUE(text.activeSelf());
    EXPECT_TRUE(HasRect(text));
    EXPECT_EQ(&text, &Path(*root, "panel/body/text"));
    EXPECT_EQ(1, root->transform()->childCount());
    // An empty path has no segments to walk and yields the starting object.
    EXPECT_EQ(root, &Path(*root, ""));
}

// Unlike Path, At applies the active state to an object it finds as well: the hidden panel is
// switched on.
TEST_F(TemplatePartsTest, AtSetsTheObjectOfThePathActiveOrNot) {
    eng::SceneObject& hidden = Child(*root, "panel", false);
    EXPECT_EQ(&hidden, &At(*root, "panel"));
    EXPECT_TRUE(hidden.activeSelf());
    // Here "new" is missing, so it is created and then left inactive.
    EXPECT_FALSE(At(*root, "panel/new", false).activeSelf());
}

TEST_F(TemplatePartsTest, ParamAddsANamedHashedParameterOfItsType) {
    using P = eng::AnimatorControllerParameterType;
    eng::AnimatorScript script;
    // Parameters are appended in call order, so "die" is at index 0 and "speed" at index 1.
    Param(script, "die", P::Trigger);
    Param(script, "speed", P::Float);
    ASSERT_EQ(2u, script.parameters.size());
    EXPECT_EQ("die", script.parameters[0].name);
    EXPECT_EQ(eng::Animator::StringToHash("die"), script.parameters[0].nameHash);
    EXPECT_EQ(P::Trigger, script.parameters[0].type);
    EXPECT_EQ(P::Float, script.parameters[1].type);
    EXPECT_EQ(0.0f, script.parameters[1].defaultFloat);
}

} // namespace
