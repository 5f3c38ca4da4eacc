/*
 * Checks how a text id becomes the string shown to the player, and how the language and its font
 * are chosen. Tests write small tables separated by '|' into the data folder or hand them over as
 * the downloaded game table, then ask the services and read the answers, log lines and stored
 * preferences. A lookup tries the game table once it is ready, then the log-in table, and at last
 * returns the id with a marker in front. The log-in table and the language manager outlive a
 * single call, so files, preferences and the system language have to be in place before the first
 * use.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/assets/BuiltinFont.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/text/TextHelpers.h"
#include "game/services/LocHooks.h"
#include "game/services/LocLangService.h"
#include "game/services/LocTextTable.h"
#include "game/services/LocalizationMgr.h"
#include "platform/engine/app/Device.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "tests/game/services/ServicesTestSupport.h"

namespace skarn::test {
namespace {

// Shares some ids with the game table below and lacks others, so each step of the lookup can be
// told apart by the text that comes back.
const char* kLogin = "key|text.zh-Hans\n"
                     "ID_COMMON_TIME_FORMAT_DAY|D\n"
                     "ID_LOGIN_ONLY|login text\n"
                     "ID_BOTH|login both\n"
                     "ID_EMPTY_IN_GAME|login fallback\n";
// Holds the awkward rows: an empty text, a line break stored as a backslash and an n, a format
// that skips from index 0 to 2, and a last line ending in a carriage return and a line feed.
const char* kGame = "key|text.zh-Hans\n"
                    "ID_BOTH|game both\n"
                    "ID_EMPTY_IN_GAME|\n"
                    "ID_LINES|one\\ntwo\\n\n"
                    "ID_FMT|{0} of {2}\n"
                    "ID_CR|ends\r\n";

using LocTest = ServicesTest;

TEST_F(LocTest, FormatTimeTable) {
    // The day suffix is itself a translated text, ID_COMMON_TIME_FORMAT_DAY, so the table has to
    // exist before the cases that show days.
    WriteData("loc/loginfestring.txt", kLogin);
    struct Case {
        std::int64_t total;
        bool showSeconds, showDays;
        const char* text;
    };
    // 90061 is 86400 + 3600 + 60 + 1: without days the hours run on to 25:01:01, with days it
    // becomes 1D 1:01:01. 3725 is 1 h, 2 min and 5 s, and hiding the seconds drops the 5 without
    // rounding. Minutes stay even when they are zero, as in 0:59, the leading part is not padded,
    // and a negative total counts as zero.
    const Case cases[] = {
        {65, true, false, "1:05"},       {3725, true, false, "1:02:05"},     {3725, false, false, "1:02"},
        {90061, true, false, "25:01:01"}, {90061, true, true, "1D 1:01:01"}, {86400, false, true, "1D 0:00"},
        {0, false, false, "0"},          {59, true, false, "0:59"},         {-5, true, false, "0:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocLangService::FormatTime(c.total, c.showSeconds, c.showDays), c.text) << c.total;
}

TEST_F(LocTest, LookupChainBeforeAndAfterTheGameTable) {
    WriteData("loc/loginfestring.txt", kLogin);
    // No application at all: the log-in table alone.
    orn::App::Destroy();
    // The static lookups must work without an application, since the game table's service cannot
    // exist then.
    EXPECT_EQ(LocLangService::GetLocString("ID_LOGIN_ONLY"), "login text");
    EXPECT_EQ(LocLangService::GetLocString("ID_BOTH"), "login both");
    // Cleared so that the warning checked below can only come from the missing id.
    th().ClearLines();
    // An unknown id is returned with "MS_" in front instead of an empty string, so a missing text
    // can be seen and identified on screen.
    EXPECT_EQ(LocLangService::GetLocString("ID_NOWHERE"), "MS_ID_NOWHERE");
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "no translation text for id:ID_NOWHERE"));
}

TEST_F(LocTest, LookupChainWithTheReadyGameTable) {
    WriteData("loc/loginfestring.txt", kLogin);
    // This loads the log-in table first, so the test also shows that the game table takes over
    // from texts already in use.
    EXPECT_EQ(LocLangService::GetLocString("ID_BOTH"), "login both") << "before the game table";
    LocLangService* svc = LoadGameTable(kGame);
    // Asserted, because the cases below mean nothing unless the load has answered once, and with
    // success.
    ASSERT_EQ(answers, std::vector<bool>{true});
    ASSERT_TRUE(svc->IsReady());
    struct Case {
        const char* id;
        const char* text;
    };
    const Case cases[] = {
        {"ID_BOTH", "game both"},                // the game table wins
        {"ID_EMPTY_IN_GAME", "login fallback"},  // an empty game text falls back
        {"ID_LOGIN_ONLY", "login text"},         // only in the log-in table
        {"ID_LINES", "one\ntwo\n"},              // stored backslash-n
        {"ID_MISSING", "MS_ID_MISSING"},         // neither
        {"ID_CR", "ends\r"},                    // a final \r stays in the last cell
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocLangService::GetLocString(c.id), c.text) << c.id;

    th().ClearLines();
    const std::string two[] = {"a", "b"};
    // Two arguments fill indexes 0 and 1, so {2} has nothing to refer to. The format text comes
    // back unfilled, with one error logged, instead of the call failing.
    EXPECT_EQ(LocLangService::GetLocFormatString("ID_FMT", two), "{0} of {2}");
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 1) << "one error for the bad downloaded format";

    // Removing the service takes its table out of the lookup, and the same id falls back to the
    // log-in text.
    gm().RemoveService(svc);
    EXPECT_EQ(LocLangService::GetLocString("ID_BOTH"), "login both") << "after the service is gone";
}

TEST_F(LocTest, GameTableHeaders) {
    struct Case {
        const char* header;
        const char* row;
        bool ok;
    };
    // A language column is named by a prefix, a dot and the code, and the code is what lies
    // between the first dot and the second. So "text.zh-Hans.v2" gives zh-Hans and is accepted,
    // while "text.en.zh-Hans" gives en and is refused. A refused header makes the whole load
    // answer false.
    const Case cases[] = {
        {"key|text.zh-Hans", "ID_A|a", true},
        {"text.ZH-HANS|key", "a|ID_A", true}, // any order, compared lower-cased
        {"key|text.en", "ID_A|a", false},
        {"key|zh-Hans", "ID_A|a", false},     // no '.'
        {"key|text.zh-Hans|text.en", "ID_A|a|b", true}, // language cells beyond the list are ignored
        {"key|text.zh-Hans.v2", "ID_A|a", true},        // the code ends at the second '.'
        {"key|text.zh-Hans.", "ID_A|a", true},
        {"key|text.en.zh-Hans", "ID_A|a", false},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison below also shows that the load answered exactly
        // once.
        answers.clear();
        LocLangService* svc = LoadGameTable(std::string(c.header) + "\n" + c.row + "\n");
        EXPECT_EQ(answers, std::vector<bool>{c.ok}) << c.header;
        EXPECT_EQ(svc->IsReady(), c.ok) << c.header;
        if (c.ok) EXPECT_EQ(svc->GetLocString("zh-Hans", "ID_A"), "a") << c.header;
        // The next case needs a new service. One that kept its texts would treat the same language
        // and id as duplicates.
        gm().RemoveService(svc);
    }
}

TEST_F(LocTest, GameTableLoadErrorAndOversizedTable) {
    // Makes the request for this asset fail with -1. The waiting caller must still get its answer,
    // false, and the code must appear in the error line.
    res().Fail("festring.txt", -1);
    LocLangService* svc = LoadGameTable(kGame);
    EXPECT_EQ(answers, std::vector<bool>{false});
    EXPECT_EQ(CountWith(Errors(), "invalid asset name:festring.txt error:-1"), 1);
    EXPECT_FALSE(svc->IsReady());
    // The failure is lifted so that the second load fails for its size alone.
    res().ClearFailures();

    answers.clear();
    std::string big = "key|text.zh-Hans\n";
    // The header stays valid and the rest is padding, one byte over the limit, which makes the
    // size the reason for the refusal.
    big.resize(LocTextTable::MAX_BYTES + 1, 'x');
    LoadGameTable(big);
    EXPECT_EQ(answers, std::vector<bool>{false});
}

TEST_F(LocTest, GameTableDuplicatesExtraCellsAndShortRows) {
    // The key is the second column here. Cells beyond the header's two are ignored, the second
    // ID_A is reported and dropped, and "short" has no key cell, so it is skipped with a warning.
    // The last row still loads, so a bad row does not end the reading.
    LocLangService* svc =
        LoadGameTable("text.zh-Hans|key\n"
                      "first|ID_A|extra|cells\n"
                      "second|ID_A\n"
                      "short\n"
                      "no key|\n"
                      "ends|ID_CR\n");
    ASSERT_EQ(answers, std::vector<bool>{true});
    EXPECT_EQ(svc->GetLocString("zh-Hans", "ID_A"), "first");
    EXPECT_EQ(svc->GetLocString("zh-Hans", "ID_CR"), "ends");
    EXPECT_EQ(CountWith(Errors(), "duplicate key:ID_A"), 1);
    EXPECT_TRUE(th().HasLine(eng::LogKind::Warning, "text row without its key cell skipped"));
    // A language the table does not hold gives an empty string and an error, without the fallback
    // or the marker of the lookup by id alone.
    EXPECT_EQ(svc->GetLocString("en", "ID_A"), "");
    EXPECT_EQ(CountWith(Errors(), "unknown lang:en"), 1);

    // A second load without destroy: the language and every id are duplicates; the first texts stay.
    th().ClearLines();
    answers.clear();
    // Replaces the source text and loads again through the same service, whose first texts are
    // still in place.
    texts_->texts["festring.txt"] = "key|text.zh-Hans\nID_A|other\nID_CR|other\n";
    svc->LoadLocLangFile([this](bool ok) { answers.push_back(ok); });
    th().StepUntil([&] { return !answers.empty(); }, 10);
    // Duplicates are logged as errors but do not make the load fail.
    EXPECT_EQ(answers, std::vector<bool>{true});
    const auto errors = Errors();
    EXPECT_EQ(CountWith(errors, "duplicate key:zh-Hans"), 1);
    EXPECT_EQ(CountWith(errors, "duplicate key:ID_A"), 1);
    EXPECT_EQ(CountWith(errors, "duplicate key:ID_CR"), 1);
    EXPECT_EQ(svc->GetLocString("zh-Hans", "ID_A"), "first");
}

TEST_F(LocTest, CallbackCalledOnceAndNeverAfterDestroy) {
    int calls = 0;
    SetGameTable(kGame);
    auto* svc = gm().AddService(std::make_unique<LocLangService>());
    svc->LoadLocLangFile([&](bool) { ++calls; });
    th().Step(5);
    EXPECT_EQ(calls, 1);
    // Delivers a second completion by hand, with no asset and an error code. The callback was
    // dropped after its first answer, so the count stays at 1.
    svc->OnLoadLangFinish("festring.txt", nullptr, -3);
    EXPECT_EQ(calls, 1) << "the callback was cleared";

    svc->LoadLocLangFile([&](bool) { ++calls; });
    // Removed before a step has let the load finish. The completion is still to come, and it must
    // not reach a callback whose service has gone.
    gm().RemoveService(svc);
    th().Step(5);
    EXPECT_EQ(calls, 1) << "a destroyed service answers nobody";
}

TEST_F(LocTest, LoginTableReadsOnlyLangDefColumnsOnceAndForTheProcess) {
    // Only the fourth column counts. "text.en" is not a wanted language, "text.ZH-HANS" differs in
    // case, which this table does not forgive although the game table does, and the last column
    // has no dot.
    WriteData("loc/loginfestring.txt", "key|text.en|text.ZH-HANS|text.zh-Hans|zh-Hans\n"
                                       "ID_X|english|upper|right|nodot\n");
    EXPECT_EQ(LocLangService::GetLoginLocString("zh-Hans", "ID_X"), "right");
    EXPECT_EQ(LocLangService::GetLoginLocString("en", "ID_X"), "");
    EXPECT_EQ(CountWith(Errors(), "unknown lang:en"), 1);
    // The file is changed after the first read. Getting the old text back shows that the table is
    // kept and not read again.
    WriteData("loc/loginfestring.txt", "key|text.zh-Hans\nID_X|changed\n");
    EXPECT_EQ(LocLangService::GetLoginLocString("zh-Hans", "ID_X"), "right") << "loaded once";
    orn::App::Destroy();
    EXPECT_EQ(LocLangService::GetLoginLocString("zh-Hans", "ID_X"), "right") << "kept across the application";
}

TEST_F(LocTest, ShippedTablesCarryTheirTexts) {
    // The repository's own tables (no data-folder copy): every id of the log-in table is in the game table.
    EXPECT_EQ(LocLangService::GetLocString("ID_LOGIN_STATUS_INIT_MANAGERS"), "Preparing the game...");
    EXPECT_EQ(LocalizationMgr::Instance().GetCurLanguage(), "zh-Hans") << "the system language English maps";
    // Reads the game table straight from the source tree and parses it without a service, so no
    // download has to be played through.
    std::ifstream in(std::string(ORN_SOURCE_DIR) + "/res/package/festring.txt");
    std::string game((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LocLangDic dic;
    // Asserted, because the at() below throws if the language was not parsed.
    ASSERT_TRUE(LocTextTable::Parse(game, LocTextTable::HeaderRule::LangDefInOrder, dic));
    const LocTexts& texts = dic.at("zh-Hans");
    for (const char* id : {"ID_COMMON_TIMER_FORMAT_D_H", "ID_COMMON_TIME_FORMAT_DAY", "ID_LOGIN_ERROR_CODE",
                           "ID_COMMON_OK", "ID_MATCH_ROOM_KICK_DIALOG_CONTENT", "ID_LOGIN_MAINTENANCE_TITLE"})
        EXPECT_TRUE(texts.contains(id)) << id;
    // Counts over the whole test, so an error logged by the lookups, the language choice or the
    // parsing makes it fail.
    EXPECT_EQ(th().CountLines(eng::LogKind::Error), 0);
}

// Languages -------------------------------------------------------------------------------------------

const char* kConf = "Name|ID|Mapping\n"
                    "Chinese|zh-Hans|ChineseSimplified\n"
                    "English|en|English\n"
                    "Klingon|tlh|Klingon\n";

TEST_F(LocTest, LanguageChoiceTable) {
    struct Case {
        const char* conf;
        const char* stored; // null: nothing stored
        const char* system;
        const char* lang;
        const char* storedAfter; // null: nothing stored
        const char* error;
    };
    // A valid stored code wins over the system language. An invalid one gives zh-Hans, which is
    // then stored in its place. With nothing stored, the system language is looked up in the
    // mapping column, a miss gives zh-Hans, and the store stays empty in both cases. The header
    // may name its columns in any order and case, but leaving out the mapping column makes the
    // configuration unusable.
    const Case cases[] = {
        {kConf, "en", "Klingon", "en", "en", nullptr},
        {kConf, "fr", "English", "zh-Hans", "zh-Hans", "invalid stored language code"},
        {kConf, nullptr, "English", "en", nullptr, nullptr},
        {kConf, nullptr, "Martian", "zh-Hans", nullptr, nullptr},
        {"id|name\nen|English\n", nullptr, "English", "zh-Hans", nullptr, "fail to parse langguage config !!!!!"},
        {"ID|mapping|NAME\nen|English|English\n", nullptr, "English", "en", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // The manager lives on between cases, so it is reset together with the preferences and the
        // log. The file, the stored code and the system language are then set before Instance(),
        // which makes its choice from them.
        ServicesTest::ResetStatics();
        eng::Prefs::DeleteAll();
        th().ClearLines();
        WriteData("loc/config/lang_conf.txt", c.conf);
        if (c.stored) eng::Prefs::SetString("SelectedLanguage", c.stored);
        eng::Device::SetSystemLanguage(c.system);
        LocalizationMgr& mgr = LocalizationMgr::Instance();
        EXPECT_EQ(mgr.GetCurLanguage(), c.lang) << c.conf << c.system;
        if (c.storedAfter) {
            EXPECT_EQ(eng::Prefs::GetString("SelectedLanguage"), c.storedAfter);
        } else {
            EXPECT_FALSE(eng::Prefs::HasKey("SelectedLanguage"));
        }
        if (c.error) EXPECT_EQ(CountWith(Errors(), c.error), 1) << c.error;
    }
}

TEST_F(LocTest, UnreadableLanguageConfig) {
    // The data folder's copy comes first; one over the size limit cannot be loaded.
    WriteData("loc/config/lang_conf.txt", std::string(orn::BuiltinText::MAX_BYTES + 1, 'x'));
    // A code that would normally be accepted. With no languages loaded it cannot be confirmed, so
    // it is replaced by the default, in the manager and in the store.
    eng::Prefs::SetString("SelectedLanguage", "en");
    LocalizationMgr& mgr = LocalizationMgr::Instance();
    EXPECT_EQ(CountWith(Errors(), "fail to load language config!!!!!"), 1);
    EXPECT_TRUE(mgr.GameLanguageDict.empty());
    EXPECT_EQ(mgr.GetCurLanguage(), "zh-Hans");
    EXPECT_EQ(eng::Prefs::GetString("SelectedLanguage"), "zh-Hans");
}

TEST_F(LocTest, GameLanguagesKeepConfigurationOrder) {
    WriteData("loc/config/lang_conf.txt", kConf);
    LocalizationMgr& mgr = LocalizationMgr::Instance();
    std::vector<std::string> codes;
    for (const auto& [code, name] : mgr.GameLanguageDict)
        codes.push_back(code);
    // This is the order of the file's rows. A container sorted by code would give en, tlh,
    // zh-Hans.
    EXPECT_EQ(codes, (std::vector<std::string>{"zh-Hans", "en", "tlh"}));
}

TEST_F(LocTest, SetCurLanguageSwapsTheFontThatSelectorsCarry) {
    WriteData("loc/config/lang_conf.txt", kConf);
    // Maps to zh-Hans through the configuration and leaves the store empty, which the checks on
    // the ignored calls below rely on.
    eng::Device::SetSystemLanguage("ChineseSimplified");
    LocHooks::Install();
    LocalizationMgr& mgr = LocalizationMgr::Instance();
    ASSERT_EQ(mgr.GetCurLanguage(), "zh-Hans");
    std::shared_ptr<eng::Font> zh = mgr.GetCurFont();
    ASSERT_NE(zh, nullptr);
    EXPECT_EQ(zh->name(), "Noto Sans SC");

    eng::SceneObject* so = eng::SceneObject::Create("label");
    // Kept inactive while the components are added, so the selector starts with the label already
    // beside it. The font is expected as soon as the object is switched on, without a step.
    so->SetActive(false);
    auto* label = so->AddComponent<eng::Text>();
    auto* sel = so->AddComponent<orn::FontSelector>();
    so->SetActive(true);
    EXPECT_EQ(label->font(), zh);

    // Neither the current language nor an unknown code is a change: the language and the font
    // stay, and nothing is stored.
    for (const char* same : {"zh-Hans", "fr"}) {
        mgr.SetCurLanguage(same);
        EXPECT_EQ(mgr.GetCurLanguage(), "zh-Hans") << same;
        EXPECT_FALSE(eng::Prefs::HasKey("SelectedLanguage")) << same;
        EXPECT_EQ(mgr.GetCurFont(), zh) << same;
    }
    mgr.SetCurLanguage("en");
    EXPECT_EQ(eng::Prefs::GetString("SelectedLanguage"), "en");
    std::shared_ptr<eng::Font> en = mgr.GetCurFont();
    ASSERT_NE(en, nullptr);
    EXPECT_EQ(en->name(), "Noto Sans");
    // Loading the old font again must give a different object. The test still holds the first one,
    // so its address cannot have been reused and the comparison is reliable.
    EXPECT_EQ(orn::BuiltinFont::Load("loc/font/chinese_simplified") == zh, false) << "the old font was unloaded";
    // The label is checked after asking its selector to update, which is how it picks up the
    // manager's new font.
    sel->UpdateFont();
    EXPECT_EQ(label->font(), en);

    // This language is in the configuration but has no font of its own, so the switch must still
    // leave a usable font.
    mgr.SetCurLanguage("tlh");
    EXPECT_EQ(mgr.GetCurFont()->name(), LocalizationMgr::DefaultFont) << "no font entry: the default font";
}

TEST_F(LocTest, LocHooksInstallOnceAndServeTheSlot) {
    WriteData("loc/loginfestring.txt", kLogin);
    // Installed twice on purpose: the second call must be harmless and leave the same instance in
    // the slot.
    LocHooks::Install();
    LocHooks::Install();
    ASSERT_TRUE(orn::NetHooks::HasLocaliser());
    EXPECT_EQ(&orn::NetHooks::Localiser(), &LocHooks::Instance());
    // Goes through the framework's own entry point, so the text shows that the framework reaches
    // the game's tables by way of the installed hooks.
    EXPECT_EQ(orn::Localization::GetLocString("ID_LOGIN_ONLY"), "login text");
    EXPECT_EQ(orn::NetHooks::Localiser().GetCurLanguage(), "zh-Hans");
    EXPECT_NE(orn::Localization::GetCurFont(), nullptr);
    // D3 pads a whole number to three digits, so 7 becomes 007. The argument is passed as a
    // number, because padding has no effect on text.
    LoadGameTable("key|text.zh-Hans\nID_N|{0:D3} left\n");
    EXPECT_EQ(orn::NetHooks::Localiser().GetLocFormatString("ID_N", 7), "007 left");
}

} // namespace
} // namespace skarn::test
