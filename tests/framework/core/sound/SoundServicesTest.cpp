/*
 * Checks the services built on the sound manager: the key and value sound configuration, the cue
 * parameters parsed from it, the roll-off curve, the single and multi sound players, and the
 * global service that turns UI and animation events into cues. A cue key leads to a configuration
 * row, the row to a clip name, volume and delay, and the player then loads and plays that clip.
 * Most tests start a real App whose resource manager is replaced by the fake asset source, and
 * they read the results from the audio recorder. The configuration has to be written before the
 * app or the helper reads it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/AnimationEvents.h"
#include "framework/core/app/App.h"
#include "framework/core/app/AppFactory.h"
#include "framework/core/app/AppSlots.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/sound/GlobalSoundConf.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/MultiSoundPlayer.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "framework/core/sound/SoundEntity.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/core/sound/SoundPlayerHelper.h"
#include "framework/core/sound/SoundRollOffCurves.h"
#include "framework/core/events/IGUILayer.h"
#include "platform/engine/app/Paths.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/audio/AudioSource.h"
#include "platform/engine/scene/SceneObject.h"
#include "tests/framework/core/support/CoreFixture.h"
#include "tests/framework/core/support/FakeAssetSource.h"

namespace orn::testing {
namespace {

using eng::LogKind;
namespace fs = std::filesystem;

// Writes below the data path, creating folders as needed. Binary mode keeps line ends as given,
// and the temporary stream closes at the end of the statement, so the file is complete on return.
void WriteData(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(eng::Paths::dataPath()) / "resources" / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A file that cannot be opened gives an empty string, so callers check the parsed result rather
// than an error.
std::string ReadRepoFile(const std::string& rel) {
    fs::path p = fs::path(ORN_BUILTIN_RES_DIR) / rel;
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(SoundConfTest, ParseReadsTheNamedColumnsAndSkipsWhatItCannotUse) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::pair<std::string, std::string>> want;
    };
    // Columns are found by header name, so "value|key" still gives a=1. A row must reach both
    // columns: under "x|key|value" the row "1|a" has no third cell and is skipped. A header
    // without the names falls back to the first cell for both, so "a|b" gives a=a.
    const Case cases[] = {
        {"plain", "key|value\na|1\nb|2\n", {{"a", "1"}, {"b", "2"}}},
        {"swapped header", "value|key\n1|a\n2|b", {{"a", "1"}, {"b", "2"}}},
        {"crlf", "key|value\r\na|1\r\n\r\nb|2\r\n", {{"a", "1"}, {"b", "2"}}},
        {"empty cells", "key|value\n|1\na|\nb|2", {{"b", "2"}}},
        {"too few cells", "x|key|value\n1|a\n2|b|v\n", {{"b", "v"}}},
        {"first wins", "key|value\na|1\na|2", {{"a", "1"}}},
        {"not trimmed", "key|value\n a | 1", {{" a ", " 1"}}},
        {"extra cells", "key|value|note\na|1|x|y", {{"a", "1"}}},
        {"no column names", "k|v\na|b", {{"a", "a"}}},
        {"only header", "key|value", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) {
        auto t = GlobalSoundConf::Parse(c.text);
        std::vector<std::pair<std::string, std::string>> got(t.begin(), t.end());
        EXPECT_EQ(got, c.want) << c.what;
    }
}

// Supplies a small sound configuration, the matching fake clips and an app that loads through
// them. Tests of the configuration helper alone do not start the app.
class SoundServicesTest : public CoreFixture {
protected:
    struct Factory : AppFactory {
        explicit Factory(FakeAssetSource& a) : assets(a) {}
        // Replaces the resource manager alone, so what the app loads comes from the test's fake
        // source, which must outlive the app.
        std::unique_ptr<IResSlot> MakeResMgr(IDownloadSlot&) override {
            return std::make_unique<FakeAssetResSlot>(assets);
        }
        FakeAssetSource& assets;
    };
    // Name() returns a reference, so the layer has to store its string.
    struct Layer : IGUILayer {
        explicit Layer(std::string n) : name(std::move(n)) {}
        const std::string& Name() const override { return name; }
        std::string name;
    };
    struct NamedState : State {
        explicit NamedState(std::string i) : id(std::move(i)) {}
        std::string ID() const override { return id; }
        std::string id;
    };

    SoundServicesTest() {
        // The dispatcher is shared by the whole process; it is cleared before and after each test
        // so that handlers left by one do not run in another.
        AnimationEventDispatcher::Instance().Clear();
        for (const char* c : {"click.ogg", "drop.ogg", "win.ogg", "a.ogg", "b.ogg"})
            assets.AddClip(c, 0.5f);
        // Three usable rows and three awkward ones: a clip whose load fails, broken JSON, and an
        // entry without a name. The win row also has a loop value of the wrong type, which must
        // not spoil its delay.
        WriteData("audio/skarn_sound_config.txt",
                  "key|value\n"
                  "afx_ui_menu_click|{\"name\":\"click.ogg\",\"volume\":0.5}\n"
                  "afx_battle_tank_drop|{\"name\":\"drop.ogg\"}\n"
                  "afx_ui_battle_win|{\"name\":\"win.ogg\",\"loop\":\"yes\",\"delay\":2}\n"
                  "afx_broken|{\"name\":\"broken.ogg\"}\n"
                  "afx_bad_json|{name:\n"
                  "afx_no_name|{\"volume\":0.2}\n");
        assets.Fail("broken.ogg", 5);
    }
    ~SoundServicesTest() override {
        // Runs before the members are destroyed, so the app is gone while the asset source its
        // resource slot refers to still exists.
        App::Destroy();
        AnimationEventDispatcher::Instance().Clear();
    }
    void StartApp() {
        App::AppConfig conf;
        conf.Factory = std::make_shared<Factory>(assets);
        App::Start(conf);
    }
    // Also works without an app: then it steps the engine alone.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            th().Step();
            if (App* a = App::Instance()) a->Update();
        }
    }
    SoundMgr& Sounds() { return App::GameMgr().SoundMgr(); }
    static std::size_t Plays(const std::string& clip) {
        return eng::AudioRecorder::Find(eng::AudioCall::Play, clip).size();
    }
    static std::size_t Listed(const SoundPlayer& p, const std::string& name) {
        const auto* l = p.GetPlayingSoundEntities(name);
        return l == nullptr ? 0 : l->size();
    }
    // The cast relies on the object having just been created as this type. A key already in use
    // gives null, which the cast keeps.
    SingleSoundPlayer* AddSingle() {
        return static_cast<SingleSoundPlayer*>(
            Sounds().AddSoundPlayer("single", std::make_unique<SingleSoundPlayer>()));
    }

    FakeAssetSource assets;
};

TEST_F(SoundServicesTest, AFXHelperParsesStoresAndDefaults) {
    GlobalConfigAFXHelper::Init();
    const auto& all = GlobalConfigAFXHelper::AFXControlParams();
    std::vector<std::string> keys;
    for (const auto& [k, p] : all)
        keys.push_back(k);
    // The keys come back in the order of the rows, not sorted. The broken JSON and the nameless
    // entry are missing, while afx_broken stays because its row is valid and its clip fails only
    // on loading.
    EXPECT_EQ(keys, (std::vector<std::string>{"afx_ui_menu_click", "afx_battle_tank_drop",
                                              "afx_ui_battle_win", "afx_broken"}));
    const AFXControlParam click = GlobalConfigAFXHelper::GetGlobalAFXControlParam("afx_ui_menu_click");
    EXPECT_EQ(click.name, "click.ogg");
    EXPECT_FLOAT_EQ(click.volume, 0.5f);
    const AFXControlParam win = GlobalConfigAFXHelper::GetGlobalAFXControlParam("afx_ui_battle_win");
    EXPECT_FALSE(win.loop); // wrong type ignored
    EXPECT_FLOAT_EQ(win.delay, 2.0f);
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "bad afx conf:afx_bad_json"));
    const AFXControlParam none = GlobalConfigAFXHelper::GetGlobalAFXControlParam("afx_unknown");
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "no afx conf:afx_unknown"));
    EXPECT_EQ(none.name, "");
    EXPECT_FLOAT_EQ(none.volume, 1.0f);
    // Asking for an unknown key returns default values without storing them in the table.
    EXPECT_FALSE(all.contains("afx_unknown"));
    EXPECT_FALSE(all.contains("afx_no_name"));

    GlobalConfigAFXHelper::AddGlobalAFXControlParam("afx_ui_menu_click", AFXControlParam{"other.ogg"});
    // Adding under an existing key keeps the first entry.
    EXPECT_EQ(GlobalConfigAFXHelper::GetGlobalAFXControlParam("afx_ui_menu_click").name, "click.ogg");
    GlobalConfigAFXHelper::RemoveGlobalAFXParam("afx_ui_menu_click");
    // all is a reference to the live table, so it shows the removals without being fetched again.
    EXPECT_FALSE(all.contains("afx_ui_menu_click"));
    GlobalConfigAFXHelper::ClearGlobalAFXParam();
    EXPECT_TRUE(all.empty());
    // Clearing the parsed parameters leaves the raw configuration text in place.
    EXPECT_EQ(GlobalSoundConf::GetSoundConf("afx_battle_tank_drop"), "{\"name\":\"drop.ogg\"}");
}

TEST_F(SoundServicesTest, AuthoredResourcesCoverTheCueKeysAndTheCurve) {
    const auto conf = GlobalSoundConf::Parse(ReadRepoFile("audio/skarn_sound_config.txt"));
    EXPECT_GE(conf.size(), 20u);
    for (const char* k :
         {"afx_ui_menu_click", "afx_battle_tank_drop", "afx_ui_get_diamond", "afx_battle_goal"})
        EXPECT_TRUE(conf.contains(std::string(k))) << k;
    // Each row must be exactly the standard text built from its own key: afx_battle_goal names the
    // clip afx_battle_goal.ogg, with no loop, full volume and no delay.
    for (const auto& [key, text] : conf)
        EXPECT_EQ(text, "{\"name\":\"" + key + ".ogg\",\"loop\":false,\"volume\":1,\"delay\":0}");
    auto curves = SoundRollOffCurves::Parse(ReadRepoFile("animation/snd_rolloff_config.json"));
    ASSERT_NE(curves, nullptr);
    EXPECT_FLOAT_EQ(curves->curve.Evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(curves->curve.Evaluate(1.0f), 0.0f);
    EXPECT_NEAR(curves->curve.Evaluate(0.5f), 0.5f, 1e-4f);
    // Empty text, a wrong root type, a curve that is not a list, a list entry of the wrong type
    // and broken JSON each give null instead of a partly filled curve.
    for (const char* bad : {"", "[]", "{\"curve\":3}", "{\"curve\":[1]}", "{x"})
        EXPECT_EQ(SoundRollOffCurves::Parse(bad), nullptr) << bad;
}

TEST_F(SoundServicesTest, PlayModesDecideWhatHappensWhileTheClipSounds) {
    StartApp();
    SingleSoundPlayer* p = AddSingle();
    p->Register("a.ogg");
    Frame();
    struct Case {
        PlayMode mode;
        std::size_t listedAfterTwo;
        std::size_t playsAfterTwo;
        std::size_t stops;
    };
    // Expected after two plays of one clip: the first mode drops the second play, the next stops
    // the running sound and starts a new one, and the last lets both sound together.
    const Case cases[] = {
        {PlayMode::SilenceIfPlaying, 1, 1, 0},
        {PlayMode::StopPlaying, 1, 2, 1},
        {PlayMode::PlayAdditively, 2, 2, 0},
    };
    for (const Case& c : cases) {
        eng::AudioRecorder::Clear();
        p->Play("a.ogg", 1.0f, false, 0.0f, c.mode);
        p->Play("a.ogg", 1.0f, false, 0.0f, c.mode);
        EXPECT_EQ(Listed(*p, "a.ogg"), c.listedAfterTwo) << static_cast<int>(c.mode);
        EXPECT_EQ(Plays("a.ogg"), c.playsAfterTwo) << static_cast<int>(c.mode);
        // Read before the Stop below, so it counts the stops made by the play mode itself.
        EXPECT_EQ(eng::AudioRecorder::Find(eng::AudioCall::Stop, "a.ogg").size(), c.stops);
        EXPECT_TRUE(p->IsPlaying("a.ogg"));
        // Stopping by name ends every sound of that clip: after the additive case both are gone.
        p->Stop("a.ogg");
        EXPECT_FALSE(p->IsPlaying("a.ogg"));
    }
    // 7 is no declared mode, so the player must log it.
    p->Play("a.ogg", 1.0f, false, 0.0f, static_cast<PlayMode>(7));
    EXPECT_TRUE(th().HasLine(LogKind::Error, "unknown play mode:7"));
    // Flat sound settings under the container.
    auto s = p->Play("a.ogg", 0.5f, true);
    ASSERT_NE(s->Source(), nullptr);
    EXPECT_EQ(s->go()->transform()->parent(), p->container()->transform());
    EXPECT_EQ(s->Source()->spatialBlend(), 1.0f);
    EXPECT_EQ(s->Source()->maxDistance(), 10000.0f);
    EXPECT_EQ(s->Source()->customRolloffCurve(), nullptr);
    // A clip that fails to load plays nothing.
    p->Play("broken.ogg", 1.0f, false, 0.0f, PlayMode::PlayAdditively);
    // The clip was not registered beforehand; Play asks for it, and this frame brings the failure.
    Frame();
    EXPECT_EQ(Plays("broken.ogg"), 0u);
    EXPECT_EQ(Listed(*p, "broken.ogg"), 0u);
}

TEST_F(SoundServicesTest, DelayedPlayWaitsOnGameTimeAndNeedsThePlayer) {
    StartApp();
    SingleSoundPlayer* p = AddSingle();
    p->Register("a.ogg");
    Frame();
    // Zero, negative and vanishingly small delays play during the call, with no frame in between.
    for (float now : {0.0f, -1.0f, 1e-7f}) {
        eng::AudioRecorder::Clear();
        p->Play("a.ogg", 1.0f, false, now, PlayMode::PlayAdditively);
        EXPECT_EQ(Plays("a.ogg"), 1u) << now;
    }
    eng::AudioRecorder::Clear();
    p->Play("a.ogg", 1.0f, false, 2.0f, PlayMode::PlayAdditively);
    // 2 s are 120 frames: nothing may sound after 119, and the next frame starts the clip.
    Frame(119);
    EXPECT_EQ(Plays("a.ogg"), 0u);
    Frame();
    EXPECT_EQ(Plays("a.ogg"), 1u);

    p->Play("a.ogg", 1.0f, false, 2.0f, PlayMode::PlayAdditively);
    Frame(30);
    // Removed after 30 of the 120 frames. The waiting play must notice that its player is gone:
    // the count stays at the 1 from before and no exception is logged.
    Sounds().RemoveSoundPlayer("single");
    Frame(120);
    EXPECT_EQ(Plays("a.ogg"), 1u);
    EXPECT_EQ(th().CountLines(LogKind::Exception), 0);
}

TEST_F(SoundServicesTest, MultiPlayerPlaysNextFrameWithTheSharedCurve) {
    StartApp();
    auto* m = static_cast<MultiSoundPlayer*>(
        Sounds().AddSoundPlayer(SoundPlayerHelper::BATTLE_MULTI, std::make_unique<MultiSoundPlayer>()));
    EXPECT_EQ(SoundPlayerHelper::GetBattleSoundPlayer(), m);
    m->Register("a.ogg");
    m->Register("b.ogg");
    Frame();
    auto* tank = eng::SceneObject::Create("tank");
    auto* other = eng::SceneObject::Create("other");
    // The three sounds share a clip but differ in place: two are tied to scene objects, and the
    // third has no object and gives a position instead.
    MultiPlaySoundData onTank{tank, {}, "a.ogg", true, 1.0f, 0.0f};
    MultiPlaySoundData onOther{other, {}, "a.ogg", true, 1.0f, 0.0f};
    MultiPlaySoundData atPoint{nullptr, {3.0f, 0.0f, 4.0f}, "a.ogg", true, 0.5f, 0.0f};
    m->Play(onTank);
    m->Play(onOther);
    m->Play(atPoint);
    EXPECT_EQ(Plays("a.ogg"), 0u); // never during the call
    // A delay of 0 still waits for the next frame, unlike the single player, which plays at once.
    Frame();
    EXPECT_EQ(Plays("a.ogg"), 3u);
    ASSERT_EQ(m->GetSoundEntity("a.ogg").size(), 3u);
    // The list keeps the order of the plays, so index 2 is the sound at a point. Without an object
    // of its own it hangs under the player's container at the given position.
    auto point = m->GetSoundEntity("a.ogg")[2];
    EXPECT_EQ(point->go()->transform()->parent(), m->container()->transform());
    EXPECT_EQ(point->go()->transform()->position(), eng::Vector3(3.0f, 0.0f, 4.0f));
    for (const auto& s : m->GetSoundEntity("a.ogg")) {
        eng::AudioSource* src = s->Source();
        EXPECT_EQ(src->spatialBlend(), 1.0f);
        EXPECT_EQ(src->minDistance(), 0.0f);
        EXPECT_EQ(src->maxDistance(), 25.0f);
        EXPECT_EQ(src->rolloffMode(), eng::AudioRolloffMode::Custom);
        EXPECT_EQ(src->dopplerLevel(), 0.0f);
        ASSERT_NE(src->customRolloffCurve(), nullptr);
        EXPECT_FLOAT_EQ(src->customRolloffCurve()->Evaluate(1.0f), 0.0f);
    }
    EXPECT_EQ(m->GetSoundEntity("a.ogg", tank).size(), 1u);
    // With an object, Stop ends the sounds of that clip on this object alone, leaving two. With
    // null it ends the rest, including the one on the other object.
    m->Stop(MultiStopSoundData{tank, "a.ogg"});
    EXPECT_EQ(m->GetSoundEntity("a.ogg").size(), 2u);
    EXPECT_EQ(m->GetSoundEntity("a.ogg", tank).size(), 0u);
    m->Stop(MultiStopSoundData{nullptr, "a.ogg"});
    EXPECT_TRUE(m->GetSoundEntity("a.ogg").empty());

    // A stopped routine never plays; an object destroyed during the wait takes the warning path.
    eng::AudioRecorder::Clear();
    // Stopped 10 frames into a delay of 60; the 60 frames that follow pass the moment at which it
    // would have played.
    auto h = m->Play(MultiPlaySoundData{tank, {}, "b.ogg", false, 1.0f, 1.0f});
    Frame(10);
    CoroutineMgr::StopCo(h);
    Frame(60);
    EXPECT_EQ(Plays("b.ogg"), 0u);
    m->Play(MultiPlaySoundData{other, {}, "b.ogg", false, 1.0f, 0.5f});
    Frame();
    // Destroyed one frame into a wait of 30. The routine still runs to its end, so it has to check
    // the object again before playing on it.
    eng::Destroy(other);
    Frame(40);
    EXPECT_EQ(Plays("b.ogg"), 0u);
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "audio go is already destroyed."));
    // The player removed during the wait: nothing.
    m->Play(MultiPlaySoundData{nullptr, {}, "b.ogg", false, 1.0f, 0.5f});
    Sounds().RemoveSoundPlayer(SoundPlayerHelper::BATTLE_MULTI);
    Frame(60);
    EXPECT_EQ(Plays("b.ogg"), 0u);
    EXPECT_EQ(SoundPlayerHelper::GetBattleSoundPlayer(), nullptr);
}

TEST_F(SoundServicesTest, MultiPlayerWithoutRollOffConfigPlaysWithoutCurve) {
    // Overwrites the curve file before the app starts, so the broken text is what gets read.
    WriteData("animation/snd_rolloff_config.json", "{not json");
    StartApp();
    // This player is not handed to the manager, so the test gives it the asset source and calls
    // Destroy() itself.
    MultiSoundPlayer m;
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "bad snd rolloff config"));
    m.SetAssetSource(&assets);
    m.Register("a.ogg");
    Frame();
    m.Play(MultiPlaySoundData{nullptr, {}, "a.ogg", false, 1.0f, 0.0f});
    Frame();
    ASSERT_EQ(m.GetSoundEntity("a.ogg").size(), 1u);
    // Without a usable curve the sound is still played, and its source just has no custom curve.
    EXPECT_EQ(m.GetSoundEntity("a.ogg")[0]->Source()->customRolloffCurve(), nullptr);
    m.Destroy();
}

class GlobalSoundServiceTest : public SoundServicesTest {
protected:
    // An ASSERT returns from this helper, not from the calling test. The frame delivers the clips
    // requested at start, and clearing the recorder afterwards lets the tests count from zero.
    void StartService() {
        StartApp();
        service = App::GameMgr().AddService(std::make_unique<GlobalSoundService>());
        ASSERT_NE(service, nullptr);
        Frame();
        eng::AudioRecorder::Clear();
    }
    // The service listens on this GUI event bus, so tests emit UI events here. It needs a started
    // app.
    EventMgr& Bus() { return App::GameMgr().GUIMgr().GUIFrameMgr().EventMgr(); }
    GlobalSoundService* service = nullptr;
};

TEST_F(GlobalSoundServiceTest, StartAddsThePlayerAndRegistersEveryConfiguredClip) {
    StartService();
    SingleSoundPlayer* p = GlobalSoundService::Player();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->container()->name(), "single_splayer_container");
    for (const char* c : {"click.ogg", "drop.ogg", "win.ogg"})
        EXPECT_TRUE(p->IsRegister(c)) << c;
    EXPECT_FALSE(p->IsRegister("broken.ogg")); // failed: asked again by its next play
    EXPECT_NE(p->GetClip("click.ogg"), nullptr);
    // The line carries the clip name and the asset source's own error code, the 5 set in the
    // fixture.
    EXPECT_TRUE(th().HasLine(LogKind::Error, "register global sound failed:broken.ogg,5"));
    EXPECT_EQ(service->ID(), "GlobalSoundService");
}

TEST_F(GlobalSoundServiceTest, ClicksPlayTheMenuCue) {
    StartService();
    Bus().EmitEvent(Event("OrnButtonClickEvent"));
    Bus().EmitEvent(Event("OrnButtonClickEvent"));
    EXPECT_EQ(Plays("click.ogg"), 2u); // additively
    EXPECT_EQ(Listed(*GlobalSoundService::Player(), "click.ogg"), 2u);
    // 0.5 is the volume from the configuration row, so the click goes through the cue parameters
    // and not through defaults.
    EXPECT_FLOAT_EQ(eng::AudioRecorder::Find(eng::AudioCall::Play, "click.ogg")[0].volume, 0.5f);
    struct Case {
        const char* layer;
        std::size_t plays;
    };
    // A click on the blocker sounds for popup and dialog layers and stays silent for the other
    // two.
    const Case cases[] = {{"ui_popup", 1}, {"ui_dialog", 1}, {"ui_panel", 0}, {"ui_global", 0}};
    for (const Case& c : cases) {
        eng::AudioRecorder::Clear();
        Layer layer(c.layer);
        // std::any gives a value back only under its exact type, so the Layer pointer has to be
        // stored as const IGUILayer*.
        Bus().EmitEvent(GeneralEvent(GlobalSoundService::BLOCKER_CLICK_EVENT,
                                     std::any(static_cast<const IGUILayer*>(&layer))));
        EXPECT_EQ(Plays("click.ogg"), c.plays) << c.layer;
    }
    eng::AudioRecorder::Clear();
    // A payload of another type and an event without one must both be ignored, even though the
    // string holds the name of a layer that would sound.
    Bus().EmitEvent(GeneralEvent(GlobalSoundService::BLOCKER_CLICK_EVENT, std::any(std::string("ui_popup"))));
    Bus().EmitEvent(GeneralEvent(GlobalSoundService::BLOCKER_CLICK_EVENT));
    EXPECT_EQ(Plays("click.ogg"), 0u);
}

TEST_F(GlobalSoundServiceTest, TankLandingSoundsOnlyInTheHomeState) {
    StartService();
    App::GameMgr().AddState(std::make_unique<NamedState>("HomeState"));
    App::GameMgr().AddState(std::make_unique<NamedState>("BattleState"));
    struct Case {
        const char* state;
        std::size_t plays;
    };
    // The same event is sent in both states, so the active state alone decides between silence and
    // one play.
    const Case cases[] = {{"BattleState", 0}, {"HomeState", 1}};
    for (const Case& c : cases) {
        eng::AudioRecorder::Clear();
        App::GameMgr().SetActiveState(c.state);
        // The pointer may be null: the landing cue must not depend on the object passed along.
        const std::any car = static_cast<eng::SceneObject*>(nullptr); // the hook's one argument
        AnimationEventDispatcher::Instance().Emit(AnimationEvents::TANK_BIRTH_LAND, AnimEventArgs(&car, 1));
        EXPECT_EQ(Plays("drop.ogg"), c.plays) << c.state;
    }
    // Removing the service stops its handlers.
    App::GameMgr().RemoveService(GlobalSoundService::ID_NAME);
    // Cleared after the removal, so stops made while the service shuts down do not count against
    // the empty recorder.
    eng::AudioRecorder::Clear();
    AnimationEventDispatcher::Instance().Emit(AnimationEvents::TANK_BIRTH_LAND);
    Bus().EmitEvent(Event("OrnButtonClickEvent"));
    EXPECT_TRUE(eng::AudioRecorder::Entries().empty());
}

TEST_F(GlobalSoundServiceTest, UnknownKeyPlaysNothing) {
    StartService();
    // The unknown key falls back to default parameters with an empty name, and the player refuses
    // to register that name. Hence two log lines, one from each stage, and no sound.
    GlobalSoundService::PlaySound("afx_missing", PlayMode::PlayAdditively);
    EXPECT_TRUE(th().HasLine(LogKind::Warning, "no afx conf:afx_missing"));
    EXPECT_TRUE(th().HasLine(LogKind::Error, "register no name snd"));
    Frame();
    EXPECT_TRUE(eng::AudioRecorder::Entries().empty());
    // The delayed cue of the configuration.
    GlobalSoundService::PlaySound("afx_ui_battle_win", PlayMode::PlayAdditively);
    // The row asks for a delay of 2 s, which is 120 frames, so the cue is silent for 119 and
    // starts on the next.
    Frame(119);
    EXPECT_EQ(Plays("win.ogg"), 0u);
    Frame();
    EXPECT_EQ(Plays("win.ogg"), 1u);
}

} // namespace
} // namespace orn::testing
