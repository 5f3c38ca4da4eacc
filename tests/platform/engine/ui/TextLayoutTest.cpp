#include <gtest/gtest.h>

#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/TextMetric.h"
#include "tests/platform/engine/ui/UiFixture.h"

namespace {

using eng::TextMetric::Measure;

TEST(TextMetricTest, FixedMetricTable)
{
    struct Case {
        const char* text;
        int size;
        bool rich, wrap;
        float wrapWidth;
        float w, h;
        int lines;
    };
    const Case cases[] = {
        {"abc", 20, true, false, 0, 30, 20, 1},
        {"<color=#ff0000>ab</color>", 20, true, false, 0, 20, 20, 1},
        {"<color=#ff0000>ab</color>", 20, false, false, 0, 250, 20, 1},
        {"<b>a</b><i>b</i><size=30>c</size>", 10, true, false, 0, 15, 10, 1},
        {"a<b", 10, true, false, 0, 15, 10, 1},
        {"a\nb", 20, true, false, 0, 10, 40, 2},
        {"abcdefghij", 20, true, true, 50, 50, 40, 2},
        {"abcdefghij", 20, true, false, 50, 100, 20, 1},
        {"abcdefghijk", 20, true, true, 50, 50, 60, 3},
        {"\xC3\xA9t\xC3\xA9", 20, true, false, 0, 30, 20, 1},
        {"", 20, true, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        eng::TextExtent e = Measure(c.text, c.size, c.rich, c.wrap, c.wrapWidth);
        EXPECT_FLOAT_EQ(e.width, c.w);
        EXPECT_FLOAT_EQ(e.height, c.h);
        EXPECT_EQ(e.lines, c.lines);
    }
}

class LayoutTest : public uitest::UiTest {};

TEST_F(LayoutTest, SizeFitterWithRebuildNowAppliesPreferredSize)
{
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* label = Box("Label", canvas->sceneObject(), {0, 0}, {50, 10});
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = 20;
    text->SetText("abcdefghij");
    auto* fitter = label->AddComponent<eng::SizeFitter>();
    fitter->verticalFit = eng::SizeFitter::FitMode::PreferredSize;

    eng::RebuildNow(Rt(canvas->sceneObject()));
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 50) << "width left alone";
    EXPECT_FLOAT_EQ(Rt(label)->rect().height, 40) << "two wrapped lines";
    EXPECT_EQ(text->lineCount(), 2);

    fitter->horizontalFit = eng::SizeFitter::FitMode::PreferredSize;
    eng::RebuildNow(Rt(label));
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 100);
    EXPECT_FLOAT_EQ(Rt(label)->rect().height, 20) << "height follows the new width";

    // A layout element overrides the text's preferred size; the late phase applies changes too.
    auto* le = label->AddComponent<eng::LayoutElement>();
    le->preferredWidth = 70;
    th.Step();
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 70);
    EXPECT_FLOAT_EQ(Rt(label)->rect().height, 40);
}

TEST_F(LayoutTest, MeshHookRebuildsDirtyGraphicsInRenderPhase)
{
    class Tri : public eng::Graphic {
    protected:
        void OnPopulateMesh(eng::VertexHelper& vh) override
        {
            EXPECT_EQ(vh.currentVertCount(), 0) << "arrives cleared";
            vh.AddVert({0, 0, 0}, eng::Color32{}, {0, 0});
            vh.AddVert({1, 0, 0}, eng::Color32{}, {1, 0});
            vh.AddVert({0, 1, 0}, eng::Color32{}, {0, 1});
            vh.AddTriangle(0, 1, 2);
        }
    };
    eng::Canvas* canvas = MakeCanvas("Canvas");
    auto* tri = Box("Tri", canvas->sceneObject(), {0, 0}, {10, 10})->AddComponent<Tri>();
    th.Step();
    EXPECT_EQ(tri->rebuildCount(), 1);
    EXPECT_EQ(tri->mesh().currentVertCount(), 3);
    th.Step(3);
    EXPECT_EQ(tri->rebuildCount(), 1) << "clean graphics are not rebuilt";
    tri->SetVerticesDirty();
    th.Step();
    EXPECT_EQ(tri->rebuildCount(), 2);
    EXPECT_EQ(tri->mesh().currentIndexCount(), 3);
}

} // namespace
