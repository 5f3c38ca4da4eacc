/*
 * Checks text measurement, the layout sizes built on it, and the order in which canvas elements
 * are rebuilt. The measuring rule is simple enough to work out by hand, so the later tests derive
 * their expected widths and heights from it. Layout runs either at once through RebuildNow or
 * during a frame through th.Step. Small test classes stand in for a mesh graphic, a layout element
 * and a canvas element to count or log the calls they receive.
 */
#include <gtest/gtest.h>

#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/CanvasElement.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/TextMetric.h"
#include "tests/platform/engine/ui/UiFixture.h"

namespace {

using eng::TextMetric::Measure;

// Each visible character is half the font size wide and each line one font size high: "abc" at 20
// gives 3 * 10 = 30 by 20.
TEST(TextMetricTest, FixedMetricTable) {
    struct Case {
        const char* text;
        int size;
        bool rich, wrap;
        float wrapWidth;
        float w, h;
        int lines;
    };
    // With rich text off, the 25 characters of the colour example count as text: 25 * 10 = 250. A
    // size tag leaves the metric unchanged, and an unclosed "<" is plain text. Wrapping at 50 fits
    // five characters a line, so 11 characters need three lines, 60 high. With wrap false the wrap
    // width is ignored. The accented letters count as one character each, and empty text has no
    // lines at all.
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
        // Adds the row's text to a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.text);
        eng::TextExtent e = Measure(c.text, c.size, c.rich, c.wrap, c.wrapWidth);
        EXPECT_FLOAT_EQ(e.width, c.w);
        EXPECT_FLOAT_EQ(e.height, c.h);
        EXPECT_EQ(e.lines, c.lines);
    }
}

class LayoutTest : public uitest::UiTest {};

TEST_F(LayoutTest, SizeFitterWithRebuildNowAppliesPreferredSize) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    // The label starts 50 wide, half of the 100 its ten characters need at size 20.
    eng::SceneObject* label = Box("Label", canvas->sceneObject(), {0, 0}, {50, 10});
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = 20;
    text->SetText("abcdefghij");
    auto* fitter = label->AddComponent<eng::SizeFitter>();
    fitter->verticalFit = eng::SizeFitter::FitMode::PreferredSize;

    // Rebuilding from the canvas reaches the label below it. Only the height is fitted, so the
    // text wraps at 50 into two lines of 20.
    eng::RebuildNow(Rt(canvas->sceneObject()));
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 50) << "width left alone";
    EXPECT_FLOAT_EQ(Rt(label)->rect().height, 40) << "two wrapped lines";
    EXPECT_EQ(text->lineCount(), 2);

    fitter->horizontalFit = eng::SizeFitter::FitMode::PreferredSize;
    // Width has to settle before height: at 100 the text fits one line, so the height drops to 20.
    // Measuring height against the old width would keep it at 40.
    eng::RebuildNow(Rt(label));
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 100);
    EXPECT_FLOAT_EQ(Rt(label)->rect().height, 20) << "height follows the new width";

    // A layout element overrides the text's preferred size; the late phase applies changes too.
    auto* le = label->AddComponent<eng::LayoutElement>();
    // Seven characters fit in 70, so ten characters wrap to two lines and the height returns to
    // 40.
    le->m_PreferredWidth = 70;
    th.Step();
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 70);
    EXPECT_FLOAT_EQ(Rt(label)->rect().height, 40);
}

TEST_F(LayoutTest, MeshHookRebuildsDirtyGraphicsInRenderPhase) {
    class Tri : public eng::Graphic {
    protected:
        void OnPopulateMesh(eng::VertexHelper& vh) override {
            // If the helper kept old vertices, the second build would end with 6 and the fixed
            // indices below would point at the old ones.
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
    // A new graphic starts out dirty, so the first frame builds it without a request.
    EXPECT_EQ(tri->rebuildCount(), 1);
    EXPECT_EQ(tri->mesh().currentVertCount(), 3);
    th.Step(3);
    EXPECT_EQ(tri->rebuildCount(), 1) << "clean graphics are not rebuilt";
    tri->SetVerticesDirty();
    th.Step();
    EXPECT_EQ(tri->rebuildCount(), 2);
    // One triangle means three indices. Still 3 after two builds shows that the mesh is replaced,
    // not extended.
    EXPECT_EQ(tri->mesh().currentIndexCount(), 3);
}

} // namespace

namespace {

// A custom layout element in the style of a label-sized control with a cap.
class CappedLabelSize : public eng::Behaviour, public eng::ILayoutElement {
public:
    float cap = 60.0f;
    // Counts layout input passes, so a test can check that one rebuild asks once.
    int inputs = 0;
    void CalculateLayoutInputHorizontal() override { ++inputs; }
    float minWidth() const override { return -1; }
    // Returns -1, meaning no opinion, when there is no text beside it. Otherwise it caps the
    // text's width: min(60, 100) gives 60.
    float preferredWidth() const override {
        const eng::Text* t = GetComponent<eng::Text>();
        return t ? std::min(cap, t->preferredWidth()) : -1;
    }
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return -1; }
    float preferredHeight() const override { return -1; }
    float flexibleHeight() const override { return -1; }
    // Ranks above the text, so the capped width is used in place of the text's own.
    int layoutPriority() const override { return 2; }
};

TEST_F(LayoutTest, HighestPriorityElementWinsPerProperty) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* label = Box("Label", canvas->sceneObject(), {0, 0}, {10, 10});
    auto* text = label->AddComponent<eng::Text>();
    text->fontSize = 20;
    // Overflow keeps the text on one line although the box is only 10 wide.
    text->horizontalOverflow = eng::Text::Wrap::Overflow;
    text->SetText("abcdefghij"); // 100 wide
    auto* capped = label->AddComponent<CappedLabelSize>();
    auto* le = label->AddComponent<eng::LayoutElement>();
    le->m_MinWidth = 80;
    auto* fitter = label->AddComponent<eng::SizeFitter>();
    fitter->horizontalFit = eng::SizeFitter::FitMode::PreferredSize;
    fitter->verticalFit = eng::SizeFitter::FitMode::PreferredSize;

    eng::RebuildNow(Rt(label));
    EXPECT_EQ(capped->inputs, 1);
    // Preferred: the capped 60 (priority 2) over the text's 100, but never below the minimum 80.
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 80);
    // The other two elements answer -1 for height and are passed over, which leaves the text's
    // single line of 20.
    EXPECT_FLOAT_EQ(Rt(label)->rect().height, 20) << "only the text sets a height";
    le->m_MinWidth = -1;
    // With the minimum withdrawn and the cap disabled, the text's own 100 comes through.
    capped->SetEnabled(false);
    eng::RebuildNow(Rt(label));
    EXPECT_FLOAT_EQ(Rt(label)->rect().width, 100) << "a disabled element counts for nothing";
}

} // namespace

namespace {

// Logs its callbacks and can disturb the queue from inside Rebuild, by destroying another element
// or by asking for another rebuild. The log pointer must be set before the first callback, as it
// is used unchecked.
class Element : public eng::Behaviour, public eng::ICanvasElement {
public:
    std::vector<std::string>* log = nullptr;
    Element* killOther = nullptr;
    bool again = false;
    void Rebuild(eng::CanvasUpdate u) override {
        log->push_back(sceneObject()->name() + (u == eng::CanvasUpdate::Layout ? ":layout" : ":prerender"));
        if (killOther != nullptr) {
            eng::DestroyImmediate(killOther->sceneObject());
            // Cleared after use, because Rebuild runs again for the prerender stage and the
            // pointer would then dangle.
            killOther = nullptr;
        }
        if (again) {
            // Reset before registering, so exactly one extra request is made.
            again = false;
            eng::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
        }
    }
    void LayoutComplete() override { log->push_back(sceneObject()->name() + ":layout done"); }
    void GraphicUpdateComplete() override { log->push_back(sceneObject()->name() + ":graphic done"); }
    bool IsDestroyed() const override { return false; }
    // IsDestroyed answers false, so leaving the registry here is how a destroyed element drops out
    // of the queue.
    void OnDestroy() override { eng::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this); }
};

TEST_F(LayoutTest, CanvasElementCallbacksRunOncePerRequestInOrder) {
    std::vector<std::string> log;
    auto* a = eng::SceneObject::Create("A")->AddComponent<Element>();
    auto* b = eng::SceneObject::Create("B")->AddComponent<Element>();
    a->log = b->log = &log;
    a->killOther = b;
    a->again = true;
    eng::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(a);
    eng::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(b);
    // A is registered twice but still runs once per stage.
    eng::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(a);
    th.Step();
    // One layout request brings both stages and then both completion calls. B was queued behind A
    // and never logs anything.
    EXPECT_EQ(log, (std::vector<std::string>{"A:layout", "A:prerender", "A:layout done", "A:graphic done"}))
        << "B was destroyed by A before its turn";
    log.clear();
    th.Step();
    EXPECT_EQ(log.size(), 4u) << "A asked again from inside its callback: next frame";
    th.Step();
    // The log was not cleared, so an unchanged size means the third frame called nothing.
    EXPECT_EQ(log.size(), 4u);
}

} // namespace
