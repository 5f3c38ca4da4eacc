/*
 * Checks that a colour change leaves a graphic's mesh exactly as a full build would, at the cost
 * of one update in the next frame. A test typically steps the host once so that the first meshes
 * exist, changes colour, size, parent or state, steps again and compares the mesh with a fresh
 * build. That comparison rebuilds the graphic and so raises its rebuild count, which is why counts
 * are read before it. Several tests run a few colour-only frames first, so that later colour
 * changes no longer go through the rebuild queue.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/engine/math/Color.h"
#include "platform/engine/ui/CanvasElement.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "tests/platform/engine/ui/UiFixture.h"

namespace {

using uitest::UiTest;

// The mesh a fresh build gives for the graphic's current state, to compare in-place updates against.
std::vector<eng::UIVertex> FreshMesh(eng::Graphic* g) {
    // Rebuild runs at once and adds one to rebuildCount, so a caller that checks the count reads
    // it first. The vertices are returned as a copy, which stays valid when a later build replaces
    // the mesh.
    g->Rebuild();
    return g->mesh().vertices();
}

// Compares position, colour and uv0 with exact float equality, so an in-place update has to give
// the very same values as a build; a tolerance would hide a corner that is slightly off. Signed
// zeros compare equal, and lists of different length differ before an element is read.
bool SameVerts(const std::vector<eng::UIVertex>& a, const std::vector<eng::UIVertex>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto &x = a[i], &y = b[i];
        if (x.position.x != y.position.x || x.position.y != y.position.y || x.position.z != y.position.z ||
            !(x.color == y.color) || x.uv0.x != y.uv0.x || x.uv0.y != y.uv0.y) {
            return false;
        }
    }
    return true;
}

// The mesh as it is now against a fresh build of the graphic (copied first: the build replaces it).
bool MatchesFreshBuild(eng::Graphic* g) {
    const std::vector<eng::UIVertex> now = g->mesh().vertices();
    return SameVerts(now, FreshMesh(g));
}

class MeshUpdateTest : public UiTest {};

TEST_F(MeshUpdateTest, ColourChangesGiveTheMeshARebuildWould) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    auto* img = Box("Img", canvas->sceneObject(), {10, 20}, {40, 30})->AddComponent<eng::Image>();
    auto* txt = Box("Txt", canvas->sceneObject(), {-5, 0}, {80, 20})->AddComponent<eng::Text>();
    th.Step();
    const float inf = std::numeric_limits<float>::infinity();
    // Rounding edges (x.5 / 255), out-of-range, signed zero and infinite channels.
    const eng::Color colours[] = {
        {0.5f / 255.0f, 1.5f / 255.0f, 2.5f / 255.0f, 127.5f / 255.0f},
        {0.0f, 1.0f, 0.25f, 0.75f},
        {-0.0f, 0.999999f, 1e-7f, 0.5f},
        {-0.5f, 1.5f, inf, -inf},
        {0.1f, 0.2f, 0.3f, 0.4f},
    };
    for (eng::Graphic* g : {static_cast<eng::Graphic*>(img), static_cast<eng::Graphic*>(txt)}) {
        for (const eng::Color& c : colours) {
            SCOPED_TRACE(testing::Message() << c.r << " " << c.g << " " << c.b << " " << c.a);
            const int before = g->rebuildCount();
            g->SetColor(c);
            EXPECT_TRUE(g->verticesDirty());
            th.Step();
            EXPECT_FALSE(g->verticesDirty());
            EXPECT_EQ(g->rebuildCount(), before + 1) << "one mesh update per change";
            // The copy is taken before FreshMesh rebuilds the graphic; otherwise the build would
            // be compared with itself.
            const std::vector<eng::UIVertex> updated = g->mesh().vertices();
            ASSERT_EQ(updated.size(), 4u);
            EXPECT_TRUE(SameVerts(updated, FreshMesh(g)));
        }
    }
    // Every byte value's midpoints and neighbours round as the general conversion does.
    for (int i = 0; i <= 255; ++i) {
        // For byte value 10 this tries 9.5, 9.75, 10, 10.25 and 10.5 over 255. The step to the
        // next float puts the value just above the computed quotient, where a conversion that
        // rounds differently shows up. At the ends, 0 with -0.5 gives a negative channel and 255
        // with 0.5 one above 1, so clamping is covered too.
        for (float d : {-0.5f, -0.25f, 0.0f, 0.25f, 0.5f}) {
            const float v = std::nextafter((static_cast<float>(i) + d) / 255.0f, 2.0f);
            img->SetColor({v, v, v, v});
            th.Step();
            const eng::Color32 want = eng::Color{v, v, v, v};
            ASSERT_TRUE(img->mesh().vertices()[0].color == want) << i << " " << d;
        }
    }
}

TEST_F(MeshUpdateTest, ColourChangeAfterAResizeStillPlacesTheNewRectangle) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* box = Box("Img", canvas->sceneObject(), {0, 0}, {40, 30});
    auto* img = box->AddComponent<eng::Image>();
    th.Step();
    // A size change alone does not ask for a rebuild; the next colour change must not keep the old corners.
    Rt(box)->SetSizeDelta({100, 50});
    // This colour change is what brings the mesh up to date after the resize: the update has to
    // notice that the rectangle is no longer 40 by 30 and place new corners as well as new
    // colours.
    img->SetColor(eng::Color(1, 0, 0, 1));
    th.Step();
    const std::vector<eng::UIVertex> v = img->mesh().vertices();
    ASSERT_EQ(v.size(), 4u);
    // The box is centred on its pivot, so 100 by 50 reaches from -50 to 50 in x and from -25 to 25
    // in y. Corner 0 is on the left and corner 2 at the top right; the old size would give -20 and
    // 15.
    EXPECT_FLOAT_EQ(v[0].position.x, -50);
    EXPECT_FLOAT_EQ(v[2].position.y, 25);
    EXPECT_TRUE(SameVerts(v, FreshMesh(img)));
    // The same for a change of the parent's rectangle.
    eng::SceneObject* panel = Box("Panel", canvas->sceneObject(), {0, 0}, {200, 200});
    eng::SceneObject* child = UiObject("Child", panel);
    // Anchors at both corners with a zero size delta make the child exactly as large as its panel,
    // so resizing the panel changes the child's rectangle although nothing is set on the child.
    Rt(child)->SetAnchors({0, 0}, {1, 1});
    Rt(child)->SetSizeDelta({0, 0});
    auto* stretched = child->AddComponent<eng::Image>();
    th.Step();
    Rt(panel)->SetSizeDelta({300, 100});
    stretched->SetColor(eng::Color(0, 1, 0, 1));
    th.Step();
    EXPECT_FLOAT_EQ(stretched->mesh().vertices()[2].position.x, 150);
    EXPECT_TRUE(MatchesFreshBuild(stretched));
}

TEST_F(MeshUpdateTest, ColourChangeAfterAReparentPlacesTheNewParentsRectangle) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* small = Box("Small", canvas->sceneObject(), {0, 0}, {100, 100});
    eng::SceneObject* large = Box("Large", canvas->sceneObject(), {0, 0}, {400, 200});
    eng::SceneObject* child = UiObject("Child", small);
    // Stretched over its parent, the child is 100 wide under Small and 400 wide under Large, so
    // its right edge moves from 50 to 200.
    Rt(child)->SetAnchors({0, 0}, {1, 1});
    Rt(child)->SetSizeDelta({0, 0});
    auto* img = child->AddComponent<eng::Image>();
    th.Step();
    EXPECT_FLOAT_EQ(img->mesh().vertices()[2].position.x, 50);
    // A new parent changes the stretched rectangle without asking for a rebuild.
    Rt(child)->SetParent(Rt(large), false);
    img->SetColor(eng::Color(0, 0, 1, 1));
    th.Step();
    EXPECT_FLOAT_EQ(img->mesh().vertices()[2].position.x, 200);
    EXPECT_TRUE(MatchesFreshBuild(img));
}

TEST_F(MeshUpdateTest, AnAlphaTweenOnAGraphicRecoloursItsMeshEachFrame) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* box = Box("Img", canvas->sceneObject(), {0, 0}, {40, 30});
    auto* img = box->AddComponent<eng::Image>();
    img->SetColor(eng::Color(0.2f, 0.4f, 0.6f, 1.0f));
    th.Step();
    auto* t = eng::TweenAlpha::Begin(box, 1.0f, 0.0f);
    for (int i = 0; i < 3; ++i) {
        const int before = img->rebuildCount();
        th.Step();
        EXPECT_EQ(img->rebuildCount(), before + 1);
        const eng::Color c = img->color();
        // Red and blue are compared exactly because the tween must pass them through untouched,
        // while alpha is computed and gets a tolerance.
        EXPECT_EQ(c.r, 0.2f) << "only the alpha is written";
        EXPECT_EQ(c.b, 0.6f);
        EXPECT_LT(c.a, 1.0f);
        EXPECT_NEAR(c.a, 1.0f - t->tweenFactor(), 1e-6f);
        EXPECT_TRUE(MatchesFreshBuild(img));
    }
}

TEST_F(MeshUpdateTest, AColourChangeReachesTheMeshInTheRenderAfterIt) {
    eng::Canvas* canvas = MakeCanvas("Canvas");
    auto* img = Box("Img", canvas->sceneObject(), {0, 0}, {40, 30})->AddComponent<eng::Image>();
    th.Step();
    const eng::Color32 start = eng::Color::white();
    // Steady changes, one per frame and then two in one frame: until the render the mesh, its count and
    // its dirty flag are as they were; after it, one update with the last colour.
    for (int frame = 0; frame < 4; ++frame) {
        SCOPED_TRACE(frame);
        const eng::Color32 before = img->mesh().vertices()[0].color;
        // Read anew in each pass, since MatchesFreshBuild at the end of the previous one added a
        // build of its own.
        const int count = img->rebuildCount();
        const eng::Color c(0.1f * static_cast<float>(frame), 0.5f, 0.5f, 1.0f);
        // In the last pass two changes fall into one frame. The first, 0.9 in each channel, must
        // leave no trace: the mesh shows the second colour and the count rises by one, not two.
        if (frame == 3) {
            img->SetColor({0.9f, 0.9f, 0.9f, 0.9f});
        }
        img->SetColor(c);
        EXPECT_TRUE(img->verticesDirty());
        EXPECT_EQ(img->rebuildCount(), count);
        EXPECT_TRUE(img->mesh().vertices()[3].color == before);
        th.Step();
        EXPECT_FALSE(img->verticesDirty());
        EXPECT_EQ(img->rebuildCount(), count + 1);
        EXPECT_TRUE(img->mesh().vertices()[3].color == eng::Color32(c));
        EXPECT_TRUE(MatchesFreshBuild(img));
    }
    EXPECT_FALSE(start == img->mesh().vertices()[0].color);
}

// What may happen to a graphic between its colour change and the render, and what the render must give.
TEST_F(MeshUpdateTest, WhatHappensBeforeTheRenderDecidesTheUpdate) {
    enum class Then { Resize, Dirty, RebuildNow, Disable, DestroyOther, ResizeAndDisable, Reparent };
    struct Case {
        const char* name;
        Then then;
        int updates; // of the changed graphic, counted after the render
        bool showsNew;
    };
    const Case cases[] = {
        {"resized", Then::Resize, 1, true},
        {"dirtied", Then::Dirty, 1, true},
        {"rebuilt at once", Then::RebuildNow, 1, true},
        {"disabled", Then::Disable, 0, false},
        {"sibling destroyed", Then::DestroyOther, 1, true},
        {"resized and disabled", Then::ResizeAndDisable, 0, false},
        {"reparented", Then::Reparent, 1, true},
    };
    eng::Canvas* canvas = MakeCanvas("Canvas");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        eng::SceneObject* box = Box("Img", canvas->sceneObject(), {0, 0}, {40, 30});
        eng::SceneObject* wide = Box("Wide", canvas->sceneObject(), {0, 0}, {200, 100});
        auto* img = box->AddComponent<eng::Image>();
        auto* other = Box("Other", canvas->sceneObject(), {5, 5}, {10, 10})->AddComponent<eng::Text>();
        for (int i = 0; i < 3; ++i) { // steady colour changes first, so the next one skips the queue
            img->SetColor({1, 1, 1, 0.5f + 0.1f * static_cast<float>(i)});
            other->SetColor({1, 1, 1, 0.5f + 0.1f * static_cast<float>(i)});
            th.Step();
        }
        const eng::Color32 old = img->mesh().vertices()[0].color;
        const int count = img->rebuildCount();
        const eng::Color c(0.25f, 0.5f, 0.75f, 1.0f);
        img->SetColor(c);
        other->SetColor(c);
        switch (k.then) {
        case Then::Resize:
            Rt(box)->SetSizeDelta({100, 50});
            break;
        case Then::Dirty:
            img->SetVerticesDirty();
            break;
        case Then::RebuildNow:
            // This build already takes the new colour. The step that follows must find nothing
            // left to do, which is why the case expects one update in all.
            img->Rebuild();
            EXPECT_EQ(img->rebuildCount(), count + 1);
            break;
        case Then::Disable:
            // A disabled image is passed over in the render and keeps its old mesh; the new colour
            // shows once the image is enabled again.
            img->SetEnabled(false);
            break;
        case Then::DestroyOther:
            // Destroyed while its own colour change is waiting, so the render must do without a
            // graphic that had asked for an update. The pointer is cleared because the checks and
            // the clean-up below would otherwise use it.
            eng::DestroyImmediate(other->sceneObject());
            other = nullptr;
            break;
        case Then::ResizeAndDisable:
            img->SetEnabled(false);
            Rt(box)->SetSizeDelta({100, 50});
            break;
        case Then::Reparent:
            // The anchors are stretched before the move, so the image takes the size of its new
            // parent, 200 by 100 instead of 40 by 30, and colour and corners change together.
            Rt(box)->SetAnchors({0, 0}, {1, 1});
            Rt(box)->SetSizeDelta({0, 0});
            Rt(box)->SetParent(Rt(wide), false);
            break;
        }
        th.Step();
        EXPECT_EQ(img->rebuildCount(), count + k.updates);
        EXPECT_EQ(img->mesh().vertices()[0].color == eng::Color32(c), k.showsNew);
        if (!k.showsNew) {
            EXPECT_TRUE(img->mesh().vertices()[0].color == old);
            img->SetEnabled(true);
            th.Step();
            EXPECT_TRUE(img->mesh().vertices()[0].color == eng::Color32(c)) << "enabling again builds it";
        }
        EXPECT_TRUE(MatchesFreshBuild(img));
        if (other != nullptr) {
            EXPECT_TRUE(other->mesh().vertices()[0].color == eng::Color32(c));
            EXPECT_TRUE(MatchesFreshBuild(other));
        }
        eng::Destroy(box);
        eng::Destroy(wide);
        if (other != nullptr) {
            eng::Destroy(other->sceneObject());
        }
        th.Step();
    }
}

TEST_F(MeshUpdateTest, AMeshHookRecolouringAnotherGraphicLandsInTheSameRender) {
    class Painter : public eng::Graphic {
    public:
        eng::Graphic* target = nullptr;
        eng::Color paint;

    protected:
        void OnPopulateMesh(eng::VertexHelper& vh) override {
            eng::Graphic::OnPopulateMesh(vh);
            // The target is null during the first steps, so the painter's first build changes
            // nothing.
            if (target != nullptr) {
                target->SetColor(paint);
            }
        }
    };
    eng::Canvas* canvas = MakeCanvas("Canvas");
    auto* img = Box("Img", canvas->sceneObject(), {0, 0}, {40, 30})->AddComponent<eng::Image>();
    auto* painter = Box("Painter", canvas->sceneObject(), {0, 0}, {10, 10})->AddComponent<Painter>();
    th.Step();
    for (int i = 0; i < 3; ++i) {
        img->SetColor({1, 1, 1, 0.2f * static_cast<float>(i)});
        th.Step();
    }
    const int count = img->rebuildCount();
    painter->target = img;
    painter->paint = eng::Color(1, 0, 0, 1);
    // Only the painter is marked; the image is changed from inside the painter's build and must
    // still be updated in this step, once.
    painter->SetVerticesDirty();
    th.Step();
    EXPECT_EQ(img->rebuildCount(), count + 1);
    EXPECT_TRUE(img->mesh().vertices()[0].color == eng::Color32(painter->paint));
    // A change left waiting when the host goes is dropped with it.
    painter->target = nullptr;
    img->SetColor({0, 1, 0, 1});
}

TEST_F(MeshUpdateTest, AGraphicDirtiedByACanvasElementCallbackIsRebuiltInTheSameRender) {
    // Nothing is queued when the render begins; the element's layout pass dirties one graphic and recolours
    // another.
    struct Element : eng::ICanvasElement {
        eng::Graphic* dirty = nullptr;
        eng::Graphic* recolour = nullptr;
        void Rebuild(eng::CanvasUpdate executing) override {
            // Acting on the layout stage alone puts both requests ahead of the graphic updates of
            // the same render. Neither pointer is checked, so both must be set before the element
            // is registered.
            if (executing == eng::CanvasUpdate::Layout) {
                dirty->SetVerticesDirty();
                recolour->SetColor({0, 0, 1, 1});
            }
        }
        void LayoutComplete() override {}
        void GraphicUpdateComplete() override {}
        bool IsDestroyed() const override { return false; }
    };
    eng::Canvas* canvas = MakeCanvas("Canvas");
    auto* a = Box("A", canvas->sceneObject(), {0, 0}, {40, 30})->AddComponent<eng::Image>();
    auto* b = Box("B", canvas->sceneObject(), {50, 0}, {40, 30})->AddComponent<eng::Image>();
    th.Step();
    for (int i = 0; i < 2; ++i) { // b's colour changes skip the queue from here on
        b->SetColor({1, 1, 1, 0.5f * static_cast<float>(i)});
        th.Step();
    }
    const int countA = a->rebuildCount();
    const int countB = b->rebuildCount();
    // Lives on the stack while the registry is given its address, so it has to be unregistered
    // before the test returns.
    Element e;
    e.dirty = a;
    e.recolour = b;
    eng::CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(&e);
    th.Step();
    EXPECT_EQ(a->rebuildCount(), countA + 1);
    EXPECT_FALSE(a->verticesDirty());
    EXPECT_EQ(b->rebuildCount(), countB + 1);
    EXPECT_TRUE(b->mesh().vertices()[0].color == eng::Color32(eng::Color(0, 0, 1, 1)));
    eng::CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(&e);
}

TEST_F(MeshUpdateTest, AnAlphaTweenOverABoxResizedLaterInTheFramePlacesEachNewRectangle) {
    // Resizes its box in the late phase of every other frame: after the tween's write, before the render.
    class Resizer : public eng::Behaviour {
    public:
        int frames = 0;
        void LateUpdate() override {
            // The second, fourth and sixth calls widen the box by 10, from 40 to 50, 60 and 70, so
            // frames with a plain alpha change alternate with frames where the rectangle changes
            // too.
            if (++frames % 2 == 0) {
                auto* rt = dynamic_cast<eng::RectTransform*>(transform());
                rt->SetSizeDelta({rt->sizeDelta().x + 10.0f, 30});
            }
        }
    };
    eng::Canvas* canvas = MakeCanvas("Canvas");
    eng::SceneObject* box = Box("Img", canvas->sceneObject(), {0, 0}, {40, 30});
    auto* img = box->AddComponent<eng::Image>();
    th.Step();
    eng::TweenAlpha::Begin(box, 1.0f, 0.0f);
    th.Step(2);
    box->AddComponent<Resizer>();
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const int before = img->rebuildCount();
        th.Step();
        EXPECT_EQ(img->rebuildCount(), before + 1);
        // With the box at 50 wide the right edge is 25; a mesh that was recoloured but kept its
        // corners would still have 20.
        EXPECT_FLOAT_EQ(img->mesh().vertices()[2].position.x, Rt(box)->rect().width / 2);
        EXPECT_TRUE(MatchesFreshBuild(img));
    }
}

TEST_F(MeshUpdateTest, ACustomBuilderIsCalledForColourChanges) {
    // A builder that derives geometry from the colour: only a full rebuild gets it right.
    class AlphaQuads : public eng::Graphic {
    public:
        int builds = 0;

    protected:
        void OnPopulateMesh(eng::VertexHelper& vh) override {
            ++builds;
            // The number of vertices depends on alpha: above 0.5 gives two groups of three,
            // otherwise one. Recolouring the existing vertices could not take the mesh from 6 to
            // 3.
            const int n = color().a > 0.5f ? 2 : 1;
            for (int i = 0; i < n * 3; ++i) {
                // A fixed colour that ignores the graphic's own, so an in-place recolouring would
                // show up as a wrong vertex colour.
                vh.AddVert({static_cast<float>(i), 0, 0}, eng::Color32{1, 2, 3, 4}, {0, 0});
            }
        }
    };
    eng::Canvas* canvas = MakeCanvas("Canvas");
    auto* g = Box("Custom", canvas->sceneObject(), {0, 0}, {10, 10})->AddComponent<AlphaQuads>();
    th.Step();
    EXPECT_EQ(g->mesh().currentVertCount(), 6);
    g->SetColor(eng::Color(1, 1, 1, 0.25f));
    th.Step();
    EXPECT_EQ(g->builds, 2);
    EXPECT_EQ(g->mesh().currentVertCount(), 3);
    EXPECT_TRUE(g->mesh().vertices()[0].color == (eng::Color32{1, 2, 3, 4})) << "its own colours kept";
}

} // namespace
