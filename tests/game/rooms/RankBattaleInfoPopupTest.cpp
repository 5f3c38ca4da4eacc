// The ranked ladder popup on the shipped layout: rows, scores, the marked row and the frame's lifetime.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/ui/images/OrnImage.h"
#include "game/rooms/RankBattleModel.h"
#include "game/rooms/ui/RankBattaleInfoPopup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "tests/game/rooms/ScheduleTestSupport.h"

namespace skarn::test {
namespace {

using Info = RankBattaleInfoPopup;

// Gives the model a ladder, opens the popup and turns the rows it built back into plain values, so
// that a whole table can be compared at once. Configure has to run before OpenReady, because the
// popup takes its content from the model while opening. Rows then reads the scene below the scroll
// view, where the first four letters of a row's name tell its template. The stream operator lets a
// failed comparison print the rows in readable form.
struct Row {
    std::string style, rank, badge, score;
    bool operator==(const Row&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.style << "|" << r.rank << "|" << r.badge << "|" << r.score;
}

class RankBattaleInfoPopupTest : public ScheduleTest {
protected:
    RankBattaleInfoPopupTest() { rank = gm().AddModel(std::make_unique<RankBattleModel>()); }
    void Configure(const std::vector<std::pair<std::string, std::int32_t>>& tiers) {
        proto::RankBattleConfigRes conf;
        conf.set_description("How the ladder works");
        for (const auto& [name, points] : tiers) {
            auto* t = conf.add_tiers();
            t->set_name(name);
            // The badge name follows from the tier's, so Gold is expected to show Gold.png.
            t->set_img(name + ".png");
            t->set_points(points);
        }
        rank->SetRankBattleConfig(conf);
    }
    eng::SceneObject* Content() {
        orn::GUIFrame* f = fm().GetFrame(Info::RES_ID);
        return f ? ui::FindObj(f->Root(), "Body/Scroll View/Viewport/Content") : nullptr;
    }
    void OpenReady() {
        Info::Open();
        ASSERT_TRUE(StepTo(Info::RES_ID, FS::Ready));
    }
    // The built rows in child order: the children after the description and the three templates.
    std::vector<Row> Rows() {
        std::vector<Row> out;
        eng::Transform* c = Content()->transform();
        // Index 0 is the description and 1 to 3 are the templates, so the built rows start at 4. A
        // child added to the layout ahead of them would shift this number.
        for (int i = 4; i < c->childCount(); ++i) {
            eng::SceneObject* o = c->GetChild(i)->sceneObject();
            out.push_back({o->name().substr(0, 4), ui::FindComp<eng::Text>(o, "Rank")->text(),
                           ui::FindComp<orn::OrnImage>(o, "Badge")->AssetName(),
                           ui::FindComp<eng::Text>(o, "Score")->text()});
            EXPECT_TRUE(o->activeSelf());
        }
        return out;
    }
    RankBattleModel* rank = nullptr;
};

TEST_F(RankBattaleInfoPopupTest, RowsAlternateByIndexAndMarkOnlyTheCurrentTier) {
    Configure({{"Bronze", 0}, {"Silver", 100}, {"Gold", 300}, {"Diamond", 1000}});
    economy().points = 150;
    // The message is empty; what counts is that rank data exists at all, as the points come from
    // economy(). 150 lies in Silver, which runs from 100 to 300 - 1 = 299, so that row uses Row2.
    // The others follow their index: Row0 for even, Row1 for odd.
    rank->SetRankBattleData(proto::UserRankBattle());
    OpenReady();
    EXPECT_EQ(ui::FindComp<eng::Text>(Content(), "TextWrapper/Text")->text(), "How the ladder works");
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Row0", "Bronze", "Bronze.png", "0-99"},
                                        {"Row2", "Silver", "Silver.png", "100-299"},
                                        {"Row0", "Gold", "Gold.png", "300-999"},
                                        {"Row1", "Diamond", "Diamond.png", "1000+"}}));
    // The templates themselves are untouched.
    for (const char* name : {"Row0", "Row1", "Row2"}) {
        // Inactive and still without text: the popup filled copies and not the templates.
        eng::SceneObject* tpl = ui::FindObj(Content(), name);
        EXPECT_FALSE(tpl->activeSelf()) << name;
        EXPECT_EQ(ui::FindComp<eng::Text>(tpl, "Rank")->text(), "") << name;
    }
}

TEST_F(RankBattaleInfoPopupTest, WithoutRankDataNoRowIsMarked) {
    Configure({{"Bronze", 0}, {"Silver", 100}, {"Gold", 300}});
    OpenReady();
    // With no rank data Silver falls back to Row1, the look of an odd index. Gold is the last tier
    // here, so its score has no upper end.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Row0", "Bronze", "Bronze.png", "0-99"},
                                        {"Row1", "Silver", "Silver.png", "100-299"},
                                        {"Row0", "Gold", "Gold.png", "300+"}}));
}

TEST_F(RankBattaleInfoPopupTest, WithoutConfigurationTheBodyStaysEmpty) {
    OpenReady();
    // Only the description and the templates are there, so the loop from index 4 finds nothing.
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(ui::FindComp<eng::Text>(Content(), "TextWrapper/Text")->text(), "");
    EXPECT_EQ(Count("no rank battle config for:ui_rank_battle_info_popup"), 1);
}

TEST_F(RankBattaleInfoPopupTest, EachOpenMakesANewFrameThatCloseDestroys) {
    Configure({{"Bronze", 0}, {"Silver", 100}});
    OpenReady();
    // Good only until the close button below is pressed; the frame is destroyed after that and
    // must be fetched again.
    orn::GUIFrame* frame = fm().GetFrame(Info::RES_ID);
    EXPECT_EQ(frame->FrameInfo()->ClosedType, orn::GUIFrameClosedType::Destroy);
    EXPECT_EQ(frame->FrameInfo()->Layer, fm().GetGUIFrameLayer("ui_popup"));
    ui::FindComp<eng::Button>(frame->Root(), "Title/CloseButton")->onClick.Invoke();
    ASSERT_TRUE(th().StepUntil([&] { return fm().GetFrame(Info::RES_ID) == nullptr; }, 60));
    th().Step(); // the frame manager lets go of the closed frame at the end of the pass

    // A new configuration shows in the next opening, built afresh.
    Configure({{"Bronze", 0}, {"Silver", 100}, {"Gold", 300}});
    OpenReady();
    // Three tiers give three rows; if the two old rows had been kept, there would be five.
    EXPECT_EQ(Rows().size(), 3u);
}

} // namespace
} // namespace skarn::test
