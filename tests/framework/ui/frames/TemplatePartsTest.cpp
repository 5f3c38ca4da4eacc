// The building blocks of code-built templates: a child is always new, a path reuses what it finds.
#include "framework/ui/frames/TemplateParts.h"

#include <gtest/gtest.h>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/testing/TestHost.h"
#include "platform/engine/ui/RectTransform.h"

namespace {

using orn::tmpl::At;
using orn::tmpl::Child;
using orn::tmpl::Path;

class TemplatePartsTest : public ::testing::Test {
protected:
    eng::TestHost th;
    eng::SceneObject* root = eng::SceneObject::Create("root");
};

bool HasRect(eng::SceneObject& o) {
    return dynamic_cast<eng::RectTransform*>(o.transform()) != nullptr;
}

TEST_F(TemplatePartsTest, ChildIsNewEachTimeWithARectangle) {
    eng::SceneObject& a = Child(*root, "a");
    eng::SceneObject& again = Child(*root, "a", false);
    EXPECT_NE(&a, &again);
    EXPECT_TRUE(HasRect(a));
    EXPECT_TRUE(a.activeSelf());
    EXPECT_FALSE(again.activeSelf());
    EXPECT_EQ(2, root->transform()->childCount());
}

TEST_F(TemplatePartsTest, PathMakesMissingSegmentsAndLeavesFoundOnesAsTheyAre) {
    eng::SceneObject& hidden = Child(*root, "panel", false);
    eng::SceneObject& text = Path(*root, "panel/body/text");
    EXPECT_EQ(&hidden, text.transform()->parent()->parent()->sceneObject());
    EXPECT_FALSE(hidden.activeSelf()); // found, so not switched on
    EXPECT_TRUE(text.activeSelf());
    EXPECT_TRUE(HasRect(text));
    EXPECT_EQ(&text, &Path(*root, "panel/body/text"));
    EXPECT_EQ(1, root->transform()->childCount());
    EXPECT_EQ(root, &Path(*root, ""));
}

TEST_F(TemplatePartsTest, AtSetsTheObjectOfThePathActiveOrNot) {
    eng::SceneObject& hidden = Child(*root, "panel", false);
    EXPECT_EQ(&hidden, &At(*root, "panel"));
    EXPECT_TRUE(hidden.activeSelf());
    EXPECT_FALSE(At(*root, "panel/new", false).activeSelf());
}

} // namespace
