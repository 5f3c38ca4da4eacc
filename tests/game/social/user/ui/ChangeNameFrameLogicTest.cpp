// The rename popup: name width and trimming, the local refusals, the server's check and the rename.
#include "game/social/user/ui/ChangeNameFrameLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/net/http/NetErrorCodeUtil.h"
#include "game/services/LocLangService.h"
#include "tests/game/social/user/ui/ProfileFixture.h"

namespace skarn::test {
namespace {

using C = ChangeNameFrameLogic;
using Mode = C::FrameMode;

std::string Loc(const char* id) {
    return LocLangService::GetLocString(id);
}
// The argument is passed as a pointer and a count of one, so the string needs a name that lives
// until the call returns.
std::string Fmt(const char* id, int n) {
    const std::string arg = std::to_string(n);
    return LocLangService::GetLocFormatString(id, {&arg, 1});
}

struct WidthCase {
    std::string text;
    int width;
};

// Width is counted per UTF-16 unit, not per byte or character. The emoji is a surrogate pair and
// so counts 2 + 2 = 4, and four accented letters make 8. The step lies between U+007F, which
// counts one, and U+0080, which counts two, hence 3 for the pair.
TEST(ChangeNameWidthTest, EachUtf16UnitCountsOneUpToAsciiElseTwo) {
    const std::vector<WidthCase> cases = {
        {"", 0},
        {"abc", 3},
        {"\u00e9\u00e8\u00ea\u00eb", 8},
        {"\U0001F600", 4},
        {"a\u4e2d", 3},
        {"\x7f\u0080", 3},
        {"\xff", 2} /* a stray byte reads as U+FFFD */,
    };
    for (const WidthCase& c : cases)
        EXPECT_EQ(C::CalculateStringByte(c.text), c.width) << c.text;
}

class ChangeNameTest : public ProfileTest {
protected:
    // These limits are in place before a frame is opened. A test that needs other values
    // overwrites them: before Open for the texts built from them, or between edits for the minimum
    // width.
    ChangeNameTest() {
        limits->NikeNameCharLimit = 16;
        limits->NikeNameMinCharLength = 2;
        limits->ChangeNickNameLimit = 2;
        user->UserName = "Old";
    }
    // Steps until the frame is ready and returns its logic. The pointer is good only while that
    // frame lives, so tests that close it call Open again. The check is an EXPECT because a fatal
    // assertion cannot be used in a function that returns a value.
    C* Open() {
        C::Open();
        EXPECT_TRUE(StepTo(C::RES_ID, FS::Ready));
        return Logic<C>(C::RES_ID);
    }
    eng::InputField* Field() { return ui::FindComp<eng::InputField>(Root(C::RES_ID), "InputField"); }
    // Reads the object's own flag and ignores its parents. A path that is not found counts as
    // inactive.
    bool Active(const char* path) {
        eng::SceneObject* o = ui::FindObj(Root(C::RES_ID), path);
        return o != nullptr && o->activeSelf();
    }
    std::string Error() { return TextAt(C::RES_ID, "error"); }
    // Types `name` and presses edit; waits for the check's answer when one is sent.
    void Edit(const std::string& name) {
        // Earlier edits in the same test leave their requests in the record, so only growth beyond
        // this count means that a check was sent.
        const std::size_t before = world->Requests("/user/checknickname").size();
        Field()->SetText(name);
        Click(C::RES_ID, "button_aligner/edit_btn");
        // A name refused locally sends nothing and raises no blocker, so there is nothing to wait
        // for. Otherwise the answer is in once the blocker is gone. A failed wait ends only this
        // helper, not the calling test.
        if (world->Requests("/user/checknickname").size() > before || hooks.blocker.blocks > 0)
            ASSERT_TRUE(StepUntil([&] { return hooks.blocker.blocks == 0; }));
        th().Step(3);
    }
    // Decodes the recorded request bodies, so the tests compare the names as they were really sent
    // and not as the frame holds them.
    std::vector<std::string> Checked() {
        std::vector<std::string> names;
        for (const RecordedRequest& r : world->Requests("/user/checknickname")) {
            proto::CheckUserNickNameRequest req;
            EXPECT_TRUE(req.ParseFromString(r.body));
            names.push_back(req.name());
        }
        return names;
    }
};

struct TrimCase {
    const char* name;
    std::string text;
    int limit;
    std::string trimmed;
};

TEST_F(ChangeNameTest, TrimmingCutsWhiteSpaceThenWholeCharactersFromTheEnd) {
    // Eight letters of three bytes each, 16 wide in all. A limit of 12 keeps six of them, which is
    // why the expected text is the first 18 bytes.
    const std::string cjk8 = "\u4e00\u4e8c\u4e09\u56db\u4e94\u516d\u4e03\u516b";
    const std::vector<TrimCase> cases = {
        {"spaces around", "  abc  ", 16, "abc"},
        {"ideographic spaces", "\u3000abc\u3000", 16, "abc"},
        {"eight wide letters at 12", cjk8, 12, cjk8.substr(0, 18)},
        {"an emoji goes whole", "ab\U0001F600c", 5, "ab"},
        {"uncovered space stays", "ab cd", 3, "ab "},
        {"nothing fits", "abc", 0, ""},
        {"inner space kept", " a b ", 16, "a b"},
        // Bytes that are not UTF-8 are measured, and sent, as U+FFFD (two wide).
        {"a stray byte",
         "ab\xff"
         "c",
         16,
         "ab\uFFFD"
         "c"},
        {"a stray byte is wide", "a\xff", 2, "a"},
        {"a cut sequence", "a\xe4\xb8", 16, "a\uFFFD"},
    };
    // White space goes first, then characters are dropped from the end until the width fits. "ab",
    // an emoji and "c" measure 2 + 4 + 1 = 7 against 5: dropping "c" leaves 6, and the emoji then
    // goes as a whole, leaving 2. White space is not trimmed again after the cut, so "ab cd" at 3
    // keeps its space.
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        // TrimString is static and takes the limit from the model at each call, so no frame has to
        // be open here.
        limits->NikeNameCharLimit = c.limit;
        EXPECT_EQ(C::TrimString(c.text), c.trimmed);
    }
}

TEST_F(ChangeNameTest, EditTrimsPutsTheNameBackAndChecksIt) {
    // The trimmed name is exactly 3 wide, so this also shows that a width equal to the minimum is
    // accepted.
    limits->NikeNameMinCharLength = 3;
    Open();
    Edit("  abc  ");
    EXPECT_EQ(Field()->text(), "abc");
    EXPECT_EQ(Checked(), std::vector<std::string>{"abc"});
    EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::ConfirmMode);
    EXPECT_EQ(TextAt(C::RES_ID, "confirm_name"), "abc");
}

TEST_F(ChangeNameTest, ANameThatIsNotUtf8IsCheckedAndShownAsMeasured) {
    Open();
    // The literal is split because a hex escape takes every hex digit that follows, and "c" and
    // "d" would be read as part of it.
    Edit("ab\xfe"
         "cd");
    const std::string measured = "ab\uFFFD"
                                 "cd";
    EXPECT_EQ(Field()->text(), measured);
    EXPECT_EQ(Checked(), std::vector<std::string>{measured});
    EXPECT_EQ(TextAt(C::RES_ID, "confirm_name"), measured);
}

struct RefuseCase {
    const char* name;
    std::string typed;
    int minWidth;
    const char* error; // the error line's text id, or null when the name goes to the check
};

TEST_F(ChangeNameTest, EmptyAndNarrowNamesAreRefusedLocallyAndSendNothing) {
    // The accepted name stands last because it leaves the frame in the confirm mode, where the
    // edit button is hidden and no further name could be entered. It is 2 + 2 = 4 wide, just the
    // minimum.
    const std::vector<RefuseCase> cases = {
        {"spaces only", "   ", 2, "ID_USER_PROFILE_EDIT_NAME_NULL"},
        {"nothing typed", "", 2, "ID_USER_PROFILE_EDIT_NAME_NULL"},
        {"width 3 under 4", "abc", 4, "ID_USER_PROFILE_EDIT_NAME_MIN_LENGTH_ERROR"},
        {"two wide letters make 4", "\u00e9\u00e8", 4, nullptr},
    };
    Open();
    for (const RefuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The minimum is changed while the frame is open and holds for the next edit, so it is
        // read at the press and not kept from opening.
        limits->NikeNameMinCharLength = c.minWidth;
        const std::size_t before = Checked().size();
        Edit(c.typed);
        if (c.error != nullptr) {
            EXPECT_EQ(Error(), Loc(c.error));
            EXPECT_EQ(Checked().size(), before);
            EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::InputMode);
            EXPECT_TRUE(Active("error"));
        } else {
            EXPECT_EQ(Checked().size(), before + 1);
            EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::ConfirmMode);
        }
    }
}

TEST_F(ChangeNameTest, ARefusedCheckShowsTheReasonInTheErrorLineWithoutAToastAndANewNameGoesOn) {
    Open();
    Edit("a dirty name");
    EXPECT_EQ(Error(), orn::NetErrorCodeUtil::GetErrorDescription(SocialWorld::ERR_NICKNAME_DIRTY_WORD));
    EXPECT_NE(Error().find(orn::NetHooks::Localiser().GetLocFormatString(
                  "ID_ERRORCODE_POSTFIX_FORMAT", SocialWorld::ERR_NICKNAME_DIRTY_WORD)),
              std::string::npos)
        << "with the postfix";
    // The reason belongs in the frame's error line, so the general error toast must stay silent
    // for this request.
    EXPECT_TRUE(hooks.toast.shown.empty());
    EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::InputMode);
    Edit("Clean");
    EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::ConfirmMode);
}

struct ModeCase {
    Mode mode;
    bool error, field, confirmDesc, confirmName, edit, ok, cancel;
};

TEST_F(ChangeNameTest, EachModeShowsItsObjectsAndCancelReturnsToInput) {
    const std::vector<ModeCase> cases = {
        {Mode::InputMode, true, true, false, false, true, false, false},
        {Mode::ConfirmMode, false, false, true, true, false, true, true},
    };
    // Lowering the minimum to 1 lets "x" pass the local test, so the refusal comes from the
    // server. It also fills the error line, which the switch to the confirm mode must then clear.
    limits->NikeNameMinCharLength = 1;
    Open();
    Edit("x");
    ASSERT_EQ(Error(), orn::NetErrorCodeUtil::GetErrorDescription(SocialWorld::ERR_NICKNAME_TOO_SHORT));
    // The order of the rows matters: the input mode is checked with the error of "x" still
    // showing, and only then does a good name move the frame on.
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        if (c.mode == Mode::ConfirmMode) Edit("Ace");
        EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), c.mode);
        EXPECT_EQ(Active("error"), c.error);
        EXPECT_EQ(Active("InputField"), c.field);
        EXPECT_EQ(Active("confirm_desc"), c.confirmDesc);
        EXPECT_EQ(Active("confirm_name"), c.confirmName);
        EXPECT_EQ(Active("button_aligner/edit_btn"), c.edit);
        EXPECT_EQ(Active("button_aligner/ok_btn"), c.ok);
        EXPECT_EQ(Active("button_aligner/cancel_btn"), c.cancel);
    }
    EXPECT_EQ(Error(), "") << "cleared on entering the confirm mode";
    Click(C::RES_ID, "button_aligner/cancel_btn");
    EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::InputMode);
    EXPECT_TRUE(Active("InputField"));
    EXPECT_EQ(Error(), "");
}

TEST_F(ChangeNameTest, OkRenamesThenToastsAndCloses) {
    // Recording has to start before the press, since the test compares the full order: the name
    // change event first, then the toast.
    Journal();
    Open();
    Edit("Ace");
    Click(C::RES_ID, "button_aligner/ok_btn");
    // The frame closes by itself after a successful rename, so its disappearance marks the end of
    // the whole sequence.
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(C::RES_ID) == nullptr; }));
    EXPECT_EQ(journal, (std::vector<std::string>{"GameGeneralEvents.USER_PROFILE_NICKNAME_CHANGED=Ace",
                                                 "toast " + Loc("ID_USER_PROFILE_CHANGE_NAME_SUCCESSFULLY") +
                                                     " name=Ace"}));
    EXPECT_EQ(limits->NickNameChangedCount, 1);
    EXPECT_EQ(world->NickNameChanges("me"), 1);
}

TEST_F(ChangeNameTest, ARefusedRenameToastsAndStaysInTheConfirmMode) {
    Open();
    Edit("Ace");
    // Only the rename path fails. The check uses its own path and has already passed, so the frame
    // is in the confirm mode when OK is pressed.
    world->FailPath("/user/changenickname", 1504);
    Click(C::RES_ID, "button_aligner/ok_btn");
    ASSERT_TRUE(StepUntil([&] { return hooks.toast.shown.size() == 1; }));
    // The extra steps give a close that was wrongly started time to show before the state is read.
    th().Step(5);
    EXPECT_EQ(hooks.toast.shown[0], orn::NetErrorCodeUtil::GetErrorDescription(1504));
    EXPECT_EQ(StateOf(C::RES_ID), FS::Ready);
    EXPECT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::ConfirmMode);
    EXPECT_EQ(user->UserName, "Old");
}

TEST_F(ChangeNameTest, TheTextsUseTheLimitsTheFieldHasNoLimitAndAReopenedFrameStartsInInput) {
    limits->NikeNameCharLimit = 12;
    Open();
    EXPECT_EQ(TextAt(C::RES_ID, "desc/desc_text"), Fmt("ID_USER_PROFILE_EDIT_NAME_TIMES", 2));
    EXPECT_EQ(TextAt(C::RES_ID, "InputField/Placeholder"), Fmt("ID_USER_PROFILE_EDIT_NAME_LIMIT_LENGTH", 12));
    EXPECT_EQ(Field()->characterLimit, 0);
    // Forty letters stay in the field although the limit is 12: the limit is applied by trimming
    // at the press, not while typing.
    const std::string longName(40, 'x');
    Field()->SetText(longName);
    EXPECT_EQ(Field()->text(), longName);

    Edit("Ace");
    ASSERT_EQ(Logic<C>(C::RES_ID)->Mode(), Mode::ConfirmMode);
    // The frame is closed from the confirm mode on purpose, so that a mode kept over from the last
    // opening would show in the reopened one.
    Click(C::RES_ID, "Title/CloseButton");
    ASSERT_TRUE(StepUntil([&] { return fm().GetFrame(C::RES_ID) == nullptr; }));
    th().Step(5);
    EXPECT_EQ(Open()->Mode(), Mode::InputMode);
    EXPECT_TRUE(Active("InputField"));
}

} // namespace
} // namespace skarn::test
