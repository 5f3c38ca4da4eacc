// The country popup: the listed rows and their order, the mark, and the change with its answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/services/LocLangService.h"
#include "game/social/user/ui/CountryItem.h"
#include "game/social/user/ui/SelectCountryController.h"
#include "game/social/user/ui/SelectCountryFrameLogic.h"
#include "tests/game/social/user/ui/ProfileFixture.h"

namespace skarn::test {
namespace {

const char* const ID = SelectCountryController::RES_ID;
const char* const LIST = "Body/scroll_view";

// The id also gives the icon name, so "us" is stored with "flag_us", which Rows checks on the
// shown row.
struct Country {
    const char* id;
    bool enabled;
    const char* name;
};

class SelectCountryTest : public ProfileTest {
protected:
    // The base table covers the listing rules: "de" is disabled, "xx" shares the name France with
    // "fr", and "united Kingdom" has a small u. By byte value 'u' (117) would come after 'U' (85)
    // and put it behind "United States", so the expected order shows that case is ignored.
    SelectCountryTest() {
        Countries({{"us", true, "United States"},
                   {"fr", true, "France"},
                   {"de", false, "Germany"},
                   {"gb", true, "united Kingdom"},
                   {"xx", true, "France"}});
        user->SetFlag("fr");
        router->AddFilter(rec);
    }
    // Replaces the whole country table and does not add to it, so a test can call it again for a
    // new set, even while the popup is open.
    void Countries(const std::vector<Country>& rows) {
        TableBlobWriter w = TableBlobWriter::fromSchema("country_code");
        for (const Country& c : rows)
            w.row({{"id", S(c.id)},
                   {"enabled", B(c.enabled)},
                   {"official_name_en", S(c.name)},
                   {"icon", S(std::string("flag_") + c.id)}});
        country_code::Reset(std::string_view(w.bytes()));
    }
    SelectCountryController& Ctl() { return *SelectCountryController::Instance(); }
    // An ASSERT that fails here ends only this helper, not the calling test. The extra frames run
    // before the rows are read.
    void Open() {
        Ctl().Open();
        ASSERT_TRUE(StepTo(ID, FS::Ready));
        th().Step(3);
    }
    // Shown rows as "<id>" with "*" on the marked one.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        for (CountryItem* item : ShownItems<CountryItem>(ID, LIST)) {
            EXPECT_NE(item->CurData(), nullptr);
            // The EXPECT above has already recorded the failure; the skip keeps the lines below
            // from reading through a null pointer.
            if (item->CurData() == nullptr) continue;
            const bool marked = ui::FindObj(item->sceneObject(), "Selected")->activeSelf();
            out.push_back(item->CurData()->countryId + (marked ? "*" : ""));
            EXPECT_EQ(ui::FindComp<orn::OrnImage>(item->sceneObject(), "Flag")->AssetName(),
                      "flag_" + item->CurData()->countryId);
        }
        return out;
    }
    void Press(const std::string& country) {
        for (CountryItem* item : ShownItems<CountryItem>(ID, LIST))
            if (item->CurData() && item->CurData()->countryId == country) {
                // Counted before the click so that a later press in the same test waits for its
                // own request and not for an earlier one. With two requests already recorded, the
                // wait ends only at the third.
                const std::size_t before = world->Requests("/user/changeloc").size();
                ui::FindComp<eng::Button>(item->sceneObject(), "")->onClick.Invoke();
                // Both conditions are needed: the request must have reached the server and the
                // screen block must be lifted again, or the caller would check the outcome while
                // the call is still running.
                ASSERT_TRUE(StepUntil([&] {
                    return world->Requests("/user/changeloc").size() > before && hooks.blocker.blocks == 0;
                }));
                th().Step(5);
                return;
            }
        ADD_FAILURE() << "no row " << country;
    }
    // Waits until the frame is really gone, because the rows are built from the table at the next
    // opening and a test that reopens depends on that.
    void CloseAndWait() {
        Click(ID, "Title/CloseButton");
        ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(ID) == nullptr; }));
        th().Step(5);
    }
    std::vector<std::string> filterJournal;
    std::shared_ptr<orn::test::RecordingFilter> rec =
        std::make_shared<orn::test::RecordingFilter>("rec", &filterJournal);
};

TEST_F(SelectCountryTest, EnabledRowsAreListedByEnglishNameAndOnlyThePlayersFlagIsMarked) {
    Open();
    // Case folded ("united Kingdom" before "United States"); equal names keep the table's order.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"fr*", "xx", "gb", "us"}));
    CloseAndWait();
    // No row has an empty id, so no row gets the mark while the order stays the same.
    user->SetFlag("");
    Open();
    EXPECT_EQ(Rows(), (std::vector<std::string>{"fr", "xx", "gb", "us"}));
}

TEST_F(SelectCountryTest, NoEnabledRowGivesAnEmptyList) {
    Countries({{"de", false, "Germany"}});
    Open();
    EXPECT_TRUE(Rows().empty());
    // The logic's own rows are checked too, so an empty list on screen cannot hide rows that were
    // merely not drawn.
    EXPECT_TRUE(Logic<SelectCountryFrameLogic>(ID)->Rows().empty());
}

TEST_F(SelectCountryTest, APressSendsTheChangeBlockedForThirtySecondsThenToastsClosesAndRaisesTheFlag) {
    // Recording starts before the popup opens, so the exact journal below also proves that opening
    // raises neither an event nor a toast.
    Journal();
    Open();
    Press("us");
    const std::vector<RecordedRequest> sent = world->Requests("/user/changeloc");
    ASSERT_EQ(sent.size(), 1u);
    proto::ChangeLocRequest req;
    ASSERT_TRUE(req.ParseFromString(sent[0].body));
    EXPECT_EQ(req.loc(), "us");
    ASSERT_FALSE(rec->requests.empty());
    // The timeout is read from the request seen by the recording filter; the change is the last
    // request that passed it.
    EXPECT_EQ(rec->requests.back()->Timeout, SelectCountryController::CHANGE_LOC_TIMEOUT_MS);
    EXPECT_EQ(hooks.blocker.calls, (std::vector<std::string>{"block+icon", "unblock+icon"}));
    // The order matters: the flag event comes before the toast.
    EXPECT_EQ(journal,
              (std::vector<std::string>{
                  "GameGeneralEvents.USER_PROFILE_FLAG_CHANGED=us",
                  "toast " + LocLangService::GetLocString("ID_USER_PROFILE_CHANGE_COUNTRY_SUCCESSFULLY") +
                      " name=<none>"}));
    EXPECT_EQ(user->Flag(), "us");
    EXPECT_EQ(limits->LocChangeCount, 1);
    EXPECT_TRUE(StepUntil([&] { return fm().GetFrame(ID) == nullptr; }));
}

TEST_F(SelectCountryTest, TheCurrentFlagAgainCountsWithoutAnEventAndRefusalsKeepThePopupOpen) {
    Journal();
    Open();
    // "fr" is already the player's flag. Press still waits for a request, so the change does go to
    // the server and uses one of the allowed changes.
    Press("fr");
    EXPECT_EQ(limits->LocChangeCount, 1);
    ASSERT_EQ(journal.size(), 1u) << "the toast alone";
    // With position 0, rfind matches only at the start, which makes this a prefix test.
    EXPECT_EQ(journal[0].rfind("toast ", 0), 0u);
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(ID) == nullptr; }));
    th().Step(5);

    struct Refusal {
        const char* country;
        std::int32_t code;
    };
    // xx is a row the server does not know; the third change is over the limit of two.
    for (const Refusal& r : std::vector<Refusal>{{"xx", SocialWorld::ERR_NOT_VALID_LOCATION},
                                                 {"gb", 0},
                                                 {"us", SocialWorld::ERR_CHANGE_LOC_LIMIT}}) {
        SCOPED_TRACE(r.country);
        journal.clear();
        // The popup is closed after an accepted change and stays open after a refusal, so "xx" and
        // "us" need a new opening while "gb" is pressed in the popup that "xx" left open.
        if (fm().GetFrame(ID) == nullptr) Open();
        Press(r.country);
        // Code 0 stands for an accepted change, which closes the popup, so the refusal checks
        // below are skipped.
        if (r.code == 0) {
            ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(ID) == nullptr; }));
            th().Step(5);
            continue;
        }
        EXPECT_EQ(journal,
                  (std::vector<std::string>{"toast " + orn::NetErrorCodeUtil::GetErrorDescription(r.code) +
                                            " name=<none>"}));
        EXPECT_EQ(StateOf(ID), FS::Ready);
    }
    EXPECT_EQ(user->Flag(), "gb");
    EXPECT_EQ(limits->LocChangeCount, 2);
}

TEST_F(SelectCountryTest, ATableRefreshShowsAtTheNextOpeningAndAPressAfterTheLogicIsGoneDoesNothing) {
    Open();
    // The table changes under an open popup, which must keep showing the rows it was opened with.
    Countries({{"us", true, "United States"}, {"cn", true, "China"}});
    th().Step(3);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"fr*", "xx", "gb", "us"}));
    CloseAndWait();
    Open();
    // The flag is still "fr", but the new table has no such row, so nothing is marked.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"cn", "us"}));

    // The shared pointer keeps the row and its callback alive after the popup has closed, so the
    // callback can be called with its logic gone.
    auto row = std::dynamic_pointer_cast<const CountryItem::CountryData>(
        Logic<SelectCountryFrameLogic>(ID)->Rows().front());
    ASSERT_NE(row, nullptr);
    CloseAndWait();
    row->clickCB(row->countryId);
    // The frames give a request sent by mistake time to show up before the count is checked.
    th().Step(20);
    EXPECT_TRUE(world->Requests("/user/changeloc").empty());
}

} // namespace
} // namespace skarn::test
