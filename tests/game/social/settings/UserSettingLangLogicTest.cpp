// The language popup: rows in the dictionary's order, the mark, the confirm dialog and the restart.
#include "game/social/settings/ui/UserSettingLangLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/CommonDialog.h"
#include "platform/engine/app/Prefs.h"
#include "tests/game/social/settings/SettingsFixture.h"

namespace skarn::test {
namespace {

using L = UserSettingLangLogic;
const char* const DIALOG = CommonDialogLogic::RES_ID;

// One row of the popup as the player sees it: its label and whether its border is shown. The
// defaulted comparison lets whole lists be compared at once, so a wrong order fails as well as a
// wrong mark.
struct Row {
    std::string label;
    bool marked;
    bool operator==(const Row&) const = default;
};
// Used by the test library when a comparison fails; a marked row prints with a star, for example
// "Current*".
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.label << (r.marked ? "*" : "");
}

class LangPopupTest : public SettingsTest {
protected:
    // Replaces the whole dictionary of the shared manager. A code given twice ends as one entry
    // with the later name, so a test that adds the current language next to a fixed code needs the
    // two codes to differ.
    void Offer(std::vector<std::pair<std::string, std::string>> langs) {
        LocalizationMgr& loc = LocalizationMgr::Instance();
        loc.GameLanguageDict.clear();
        for (auto& [code, name] : langs)
            loc.GameLanguageDict.insert_or_assign(code, name);
    }
    // Opens the popup through the panel's own button handler. The panel is opened once and kept,
    // so a second call in the same test reopens just the popup.
    void Open() {
        if (panel == nullptr) panel = OpenPanel();
        panel->OnLangBtnClick();
        ASSERT_TRUE(StepTo(L::ID, FS::Ready));
    }
    // The built rows, in child order after the inactive template.
    std::vector<Row> Rows() {
        std::vector<Row> out;
        eng::SceneObject* content = ui::FindObj(Root(L::ID), L::CONTENT);
        eng::Transform* c = content->transform();
        // Child 0 is the template that the rows are copied from, so the built rows start at 1.
        for (int i = 1; i < c->childCount(); ++i) {
            eng::SceneObject* o = c->GetChild(i)->sceneObject();
            EXPECT_TRUE(o->activeSelf());
            eng::SceneObject* border = ui::FindObj(o, "Border");
            // A row without a border object counts as unmarked.
            out.push_back({ui::FindComp<eng::Text>(o, "IconText/Text")->text(), border && border->activeSelf()});
        }
        EXPECT_FALSE(ui::FindObj(content, "Button")->activeSelf()) << "the template stays inactive";
        return out;
    }
    // Takes the row's index, not the child's: TapRow(0) presses child 1, because the template
    // comes first.
    void TapRow(int index) {
        eng::Transform* c = ui::FindObj(Root(L::ID), L::CONTENT)->transform();
        c->GetChild(index + 1)->sceneObject()->GetComponent<eng::Button>()->onClick.Invoke();
    }
    UserSettingLogic* panel = nullptr;
};

TEST_F(LangPopupTest, RowsFollowTheDictionaryAndMarkTheCurrentLanguage) {
    const std::string cur = LocalizationMgr::Instance().GetCurLanguage();
    Offer({{"en", "English"}, {cur, "Current"}, {"fr", "Francais"}});
    Open();
    EXPECT_EQ(Rows(), (std::vector<Row>{{"English", false}, {"Current", true}, {"Francais", false}}));
}

TEST_F(LangPopupTest, AnEmptyDictionaryGivesNoRowsAndAnUnofferedCodeMarksNone) {
    Offer({});
    Open();
    EXPECT_TRUE(Rows().empty());
    Click(L::ID, "Title/CloseButton");
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(L::ID) == nullptr; }));
    th().Step(2);
    // Neither code is the current language, so both rows must come out unmarked.
    Offer({{"en-x", "One"}, {"fr-x", "Two"}});
    Open();
    EXPECT_EQ(Rows(), (std::vector<Row>{{"One", false}, {"Two", false}}));
}

TEST_F(LangPopupTest, TheCurrentRowClosesWithoutADialogAndCancelKeepsThePopup) {
    const std::string cur = LocalizationMgr::Instance().GetCurLanguage();
    Offer({{cur, "Current"}, {"en", "English"}});
    Open();
    // Row 0 is the language already in use, so there is nothing to confirm and the popup just
    // closes.
    TapRow(0);
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(L::ID) == nullptr; }));
    EXPECT_EQ(fm().GetFrame(DIALOG), nullptr);
    th().Step(2);

    Open();
    TapRow(1);
    ASSERT_TRUE(StepTo(DIALOG, FS::Ready));
    EXPECT_EQ(TextAt(DIALOG, "Title/Text"), "MS_ID_USER_SETTING_CHANGE_LANG_CONFIRM_TITLE");
    // The text is the message key followed by its argument, here the name from the tapped row.
    EXPECT_EQ(TextAt(DIALOG, "Body/Content"), "MS_ID_USER_SETTING_CHANGE_LANG_CONFIRM_MESSAGE English");
    EXPECT_EQ(TextAt(DIALOG, "Body/Remark"), "MS_ID_USER_SETTING_CHANGE_LANG_CONFIRM_TIP");
    Click(DIALOG, "BottomButtons/Cancel");
    // The dialog's frame is hidden on cancel and not destroyed, so the wait is for the Hide state
    // and not for a missing frame.
    ASSERT_TRUE(StepTo(DIALOG, FS::Hide));
    th().Step(3);
    EXPECT_EQ(StateOf(L::ID), FS::Ready);
    EXPECT_EQ(LocalizationMgr::Instance().GetCurLanguage(), cur);
    EXPECT_EQ(app.restarts, 0);
}

TEST_F(LangPopupTest, ConfirmStoresTheLanguageAndRestartsAfterWhichItIsMarked) {
    const std::string cur = LocalizationMgr::Instance().GetCurLanguage();
    // If the current language were "en", Offer would fold both entries into one row and TapRow(1)
    // would have no row to press.
    ASSERT_NE(cur, "en");
    Offer({{cur, "Current"}, {"en", "English"}});
    Open();
    TapRow(1);
    ASSERT_TRUE(StepTo(DIALOG, FS::Ready));
    Click(DIALOG, "BottomButtons/Confirm");
    ASSERT_TRUE(StepUntil([&] { return app.restarts == 1; }));
    EXPECT_EQ(eng::Prefs::GetString(LocalizationMgr::LanguageCodeID), "en");
    // The language manager lives across restarts: the next opening marks the new language.
    EXPECT_EQ(LocalizationMgr::Instance().GetCurLanguage(), "en");
    // The restart is only counted here and the process runs on, so the popup has to be closed by
    // hand before it can be opened again.
    fm().Close(L::ID);
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(L::ID) == nullptr; }));
    th().Step(2);
    Open();
    // The mark has moved to the second row while the order stayed the same.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"Current", false}, {"English", true}}));
}

} // namespace
} // namespace skarn::test
