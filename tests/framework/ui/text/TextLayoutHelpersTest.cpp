/*
 * Exercises small UI components by attaching them to bare scene objects and reading back the text,
 * size, position or animator calls they produce. The fixture installs a fake text and font source
 * for every fixture test, and a test may change or remove it midway. Components that read their
 * settings on becoming active are built on an inactive object, configured, then activated. Those
 * that work over time are advanced with `th().Step()`.
 */
#include <gtest/gtest.h>

#include "framework/net/NetHooks.h"
#include "framework/ui/layout/LayoutHelpers.h"
#include "framework/ui/text/TextHelpers.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace orn {
namespace {

// Two ids return templates with two and three slots, and other ids return a plain sentence. The
// font is null until a test sets one.
struct FakeTexts : ILocaliser {
    std::string GetCurLanguage() override { return "en"; }
    std::string GetLocString(std::string_view id) override {
        if (id == "ID_PAIR") return "{0} vs {1}";
        if (id == "ID_THREE") return "{0}-{1}-{2}";
        return "text of " + std::string(id);
    }
    std::shared_ptr<eng::Object> GetCurFont() override { return font; }
    std::shared_ptr<eng::Object> font;
};

class HelpersTest : public testing::CoreFixture {
protected:
    HelpersTest() { NetHooks::SetLocaliser(&texts); }
    // The destructor body runs before `texts` is destroyed, so the hook is cleared while the
    // source still exists.
    ~HelpersTest() override { NetHooks::Reset(); }

    // Adds a Text and then a T to an inactive object, so `setup` can write fields before T first
    // becomes active, as values stored in a layout would be. The label is added first so that T
    // finds it on activation.
    template <typename T> std::pair<T*, eng::Text*> WithLabel(std::function<void(T&)> setup = nullptr) {
        eng::SceneObject* so = eng::SceneObject::Create("label");
        so->SetActive(false);
        auto* label = so->AddComponent<eng::Text>();
        T* c = so->AddComponent<T>();
        if (setup) setup(*c);
        so->SetActive(true);
        return {c, label};
    }
    FakeTexts texts;
};

TEST_F(HelpersTest, LocalizationTextFollowsItsIdAndParams) {
    auto [loc, label] =
        WithLabel<LocalizationText>([](LocalizationText& l) { l.curLocalizationID = "ID_PAIR"; });
    EXPECT_EQ(label->text(), "{0} vs {1}") << "a layout-set id shows its text at creation";
    loc->SetParams({"a", "b"});
    EXPECT_EQ(label->text(), "a vs b");
    // Changing the id keeps the parameters a and b.
    loc->SetLocalizationID(std::string("ID_THREE"));
    // SetParams appends to the list: a and b are still held, so adding c fills all three slots.
    loc->SetParams({"c"});
    EXPECT_EQ(label->text(), "a-b-c");
    // With no parameters left, the template shows with its slots unfilled.
    loc->ClearParams();
    EXPECT_EQ(label->text(), "{0}-{1}-{2}");

    loc->SetText("plain");
    EXPECT_EQ(label->text(), "plain");
    // Plain text replaces the localised one and leaves the id empty, not null.
    EXPECT_EQ(loc->LocalizationID(), std::optional<std::string>(""));
    loc->SetLocalizationID(std::string("ID_THREE"));
    EXPECT_EQ(label->text(), "{0}-{1}-{2}");
    loc->SetLocalizationID(std::nullopt);
    EXPECT_EQ(loc->LocalizationID(), std::nullopt) << "null differs from empty";
}

TEST_F(HelpersTest, LocalizationTextWithoutSourceShowsTheFallback) {
    // Undoes the fixture's setup before the component exists, so the lookup has no source and
    // returns the id behind `MS_`.
    NetHooks::Reset();
    auto [loc, label] = WithLabel<LocalizationText>();
    loc->SetLocalizationID(std::string("ID_GONE"));
    EXPECT_EQ(label->text(), "MS_ID_GONE");
}

TEST_F(HelpersTest, FontSelectorTakesTheCurrentFont) {
    // A base Object stands in for the font: the selector reports what the source gave, but the
    // label accepts only a real Font.
    texts.font = std::make_shared<eng::Object>();
    auto [sel, label] = WithLabel<FontSelector>();
    EXPECT_EQ(sel->CurFont(), texts.font);
    EXPECT_EQ(label->font(), nullptr) << "an object that is not a font is not applied";
    NetHooks::Reset();
    auto [none, label2] = WithLabel<FontSelector>();
    EXPECT_EQ(none->CurFont(), nullptr);
}

TEST_F(HelpersTest, FontSelectorPutsTheFontOnItsLabel) {
    auto first = std::make_shared<eng::Font>("First");
    texts.font = first;
    auto [sel, label] = WithLabel<FontSelector>();
    EXPECT_EQ(label->font(), first);
    auto second = std::make_shared<eng::Font>("Second");
    texts.font = second;
    EXPECT_EQ(label->font(), first) << "the label keeps its font until asked";
    sel->UpdateFont();
    EXPECT_EQ(label->font(), second);
    texts.font = nullptr;
    sel->UpdateFont();
    EXPECT_EQ(label->font(), second) << "no font from the source keeps the last one";
    const float width = label->preferredWidth();
    label->SetFont(nullptr);
    EXPECT_EQ(label->preferredWidth(), width) << "the metric ignores the font";
}

TEST_F(HelpersTest, EllipsisCyclesAndRestartsWhenEnabled) {
    auto [anim, label] = WithLabel<EllipsisTxtAnimation>();
    // Steps frame by frame and groups equal texts into runs, so 24 frames of "." become one entry
    // {".", 24}. The label is captured by name because a structured binding cannot be captured by
    // a plain `[&]` before C++20.
    auto run = [&, label = label](int frames) {
        std::vector<std::pair<std::string, int>> runs;
        for (int i = 0; i < frames; ++i) {
            th().Step();
            if (runs.empty() || runs.back().first != label->text()) {
                runs.emplace_back(label->text(), 1);
            } else {
                ++runs.back().second;
            }
        }
        return runs;
    };
    // At about 24 frames a step, 200 frames cover the six runs needed. The last run may be cut
    // off, so only early lengths are compared, with one frame of tolerance.
    auto runs = run(200);
    ASSERT_GE(runs.size(), 6u);
    std::vector<std::string> order;
    for (std::size_t i = 0; i < 6; ++i)
        order.push_back(runs[i].first);
    EXPECT_EQ(order, (std::vector<std::string>{".", "..", "...", "", ".", ".."}));
    EXPECT_NEAR(runs[0].second, 24, 1);
    EXPECT_NEAR(runs[1].second, 24, 1);

    // Re-enabling starts the cycle from its first text instead of resuming where it stopped.
    anim->sceneObject()->SetActive(false);
    anim->sceneObject()->SetActive(true);
    th().Step();
    EXPECT_EQ(label->text(), ".");
}

TEST_F(HelpersTest, ControlTextSizeCapsThePreferredWidth) {
    struct Case {
        float max;
        float want;
    };
    // A maximum of 200 cuts the 350 wide text, 0 means no limit, and 400 is above the text's width
    // and so leaves it at 350.
    for (const Case& c : {Case{200, 200}, Case{0, 350}, Case{400, 350}}) {
        auto [size, label] =
            WithLabel<OrnControlTextSize>([&](OrnControlTextSize& s) { s.maxPreferredWidth = c.max; });
        label->fontSize = 10;
        label->horizontalOverflow = eng::Text::Wrap::Overflow;
        label->SetText(std::string(70, 'x')); // 70 x 0.5 x 10 = 350
        // Fixes the uncapped width first, so a wrong result below points at the cap and not at the
        // text metric.
        ASSERT_FLOAT_EQ(label->preferredWidth(), 350);
        size->CalculateLayoutInputHorizontal();
        EXPECT_FLOAT_EQ(size->preferredWidth(), c.want) << c.max;
        EXPECT_EQ(size->layoutPriority(), 1);
    }
}

TEST_F(HelpersTest, SizeFilterAndLocator) {
    eng::SceneObject* t = eng::SceneObject::Create("target");
    auto* target = t->AddComponent<eng::RectTransform>();
    target->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Horizontal, 100);
    target->SetSizeWithCurrentAnchors(eng::RectTransform::Axis::Vertical, 40);
    target->SetAnchoredPosition({20, 30});

    eng::SceneObject* f = eng::SceneObject::Create("filter");
    auto* own = f->AddComponent<eng::RectTransform>();
    auto* filter = f->AddComponent<RectTransformSizeFilter>();
    filter->target = target;
    // Swaps the axes: the target's 100 x 40 becomes 40 x 100, and the offset makes it 50 x 110.
    // The maximum applies after the swap, since 110 fits under 200 but would have been cut to 60
    // on the other axis.
    filter->inverse = true;
    filter->Offset = {10, 10};
    filter->Max = {60, 200};
    filter->Apply();
    EXPECT_EQ(own->sizeDelta(), eng::Vector2(50, 110));

    auto* loc = f->AddComponent<RectTransformLocator>();
    loc->target = target;
    // Anchor (1, 1) is the target's top right corner. From its centre at (20, 30), half of 100 x
    // 40 is added: 20 + 50 = 70 and 30 + 20 = 50.
    loc->Anchors = {1, 1};
    // The locator follows its target during frames, whereas the filter above was applied by a
    // direct call.
    th().Step(2);
    EXPECT_EQ(own->anchoredPosition(), eng::Vector2(70, 50));
}

TEST_F(HelpersTest, AutoScalerMatchesByAspect) {
    struct Case {
        int w, h;
        float match;
    };
    // The aspects are about 2.17, 1.78 and 1.33. Only the widest matches by height (1); 16:9 and
    // narrower match by width (0).
    for (const Case& c : {Case{2340, 1080, 1}, Case{1920, 1080, 0}, Case{1024, 768, 0}}) {
        eng::Screen::SetResolution(c.w, c.h);
        eng::SceneObject* so = eng::SceneObject::Create("canvas");
        so->SetActive(false);
        auto* scaler = so->AddComponent<eng::CanvasScaler>();
        // Starts at a value no case expects, so both 0 and 1 prove that the scaler was written.
        scaler->matchWidthOrHeight = 0.5f;
        so->AddComponent<OrnUIAutoScaler>();
        so->SetActive(true);
        EXPECT_EQ(scaler->matchWidthOrHeight, c.match) << c.w << "x" << c.h;
    }
    eng::SceneObject* bare = eng::SceneObject::Create("bare");
    // This object is active from the start, so adding the component runs its check at once and
    // logs the error.
    bare->AddComponent<OrnUIAutoScaler>();
    EXPECT_TRUE(th().HasLine(eng::LogKind::Error, "CanvasScaler is missing:bare"));
}

TEST_F(HelpersTest, UserSettingToggleMirrorsThenCallsTheHandler) {
    eng::SceneObject* so = eng::SceneObject::Create("toggle");
    so->SetActive(false);
    auto* animator = so->AddComponent<eng::Animator>();
    auto* toggle = so->AddComponent<UserSettingToggle>();
    // Set while inactive, so the animator learns the state only on activation.
    toggle->SetIsOnWithoutNotify(true);
    so->SetActive(true);
    ASSERT_FALSE(animator->calls().empty());
    EXPECT_EQ(animator->calls().back(), "SetBool:IsOn=true") << "mirrored when enabled";
    std::vector<std::string> seen;
    // Notes the animator's latest call at the moment the handler runs, which shows that the
    // animator had already been updated.
    toggle->PointerDownHandler = [&] { seen.push_back(animator->calls().back()); };
    eng::PointerEvent e;
    toggle->OnPointerClick(e);
    EXPECT_FALSE(toggle->isOn());
    EXPECT_EQ(seen, std::vector<std::string>{"SetBool:IsOn=false"}) << "the handler runs after the flip";
}

TEST_F(HelpersTest, AnimationHookShowsChildrenByPath) {
    eng::SceneObject* root = eng::SceneObject::Create("root");
    auto* hook = root->AddComponent<SetGOActiveAnimationHook>();
    eng::SceneObject* a = eng::SceneObject::Create("a", root->transform());
    eng::SceneObject* b = eng::SceneObject::Create("b", a->transform());
    b->SetActive(false);
    // Paths start below the hook's own object, and only the last part is switched.
    hook->ActiveGoByPath("a/b");
    EXPECT_TRUE(b->activeSelf());
    hook->DeactiveGoByPath("a");
    EXPECT_FALSE(a->activeSelf());
    // A path that leads nowhere changes nothing, so `a` stays inactive even though it is on the
    // way.
    hook->ActiveGoByPath("a/none");
    EXPECT_FALSE(a->activeSelf());
}

// The size is asserted first and is exact, so a new rarity needs this count raised.
TEST(MiscDefTest, RarityColours) {
    const auto& d = MiscDef::RarityColorDict();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d.at(3), eng::Color(0.5f, 0, 1, 1));
    EXPECT_EQ(d.at(4), eng::Color(1, 0.5f, 0, 1));
}

} // namespace
} // namespace orn
