/*
 * Sets up a result screen whose neighbours record what they are asked instead of acting on it.
 * SetUp swaps in a server world that has a push peer, registers the doubles with the game manager,
 * and adds the result state, view and controller last, when those neighbours are already in place.
 * A test then picks a match type with Match, may put a chest into the battle model with WinChest,
 * and calls EnterResult, which passes through the home state. After that it reads the doubles'
 * public fields, such as shown, preloads and journal, or reaches the frames through Screen, Dialog
 * and Press.
 */
#pragma once
// Fixture of the match-result tests: the rooms fixture (local test server with the rooms world, the real
// router with the block-screen filter) with a push connection, the result state, view and controller, the
// real battle model, the shipped result templates, a small redeemers table and scripted neighbours.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/sound/GlobalConfigAFXHelper.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/battle/flow/BattleModel.h"
#include "game/battle/ui/BattleTemplates.h"
#include "game/battle/ui/MatchResultController.h"
#include "game/battle/ui/MatchResultDialogFrameLogic.h"
#include "game/battle/ui/MatchResultFrameLogic.h"
#include "game/battle/ui/MatchResultState.h"
#include "game/battle/ui/MatchResultView.h"
#include "game/config/LoginModel.h"
#include "game/data/RedeemerData.h"
#include "game/economy/ChestController.h"
#include "game/economy/ChestModel.h"
#include "game/economy/ResourceModel.h"
#include "game/economy/TierPrices.h"
#include "game/services/PushService.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/car_chest.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "server/content/TableBlobWriter.h"
#include "server/stream/StreamPeer.h"
#include "tests/framework/core/support/FakeAssetSource.h"
#include "tests/game/rooms/RoomsTestSupport.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/support/home/RecordingHome.h"

namespace skarn::test {

// Home state whose preload finishes inside the call itself. Setting fail before the state change
// makes the handler receive false.
class ScriptedHome : public RecordingHome {
public:
    void Preload(const PreloadHandler& h) override {
        // Counted before the handler runs, so code called from the handler already sees this
        // preload in the total.
        ++preloads;
        if (h) h(this, !fail);
    }
    bool fail = false;
    int preloads = 0;
};

// One SetChest call flattened into plain values, with each reward reduced to its id and quantity,
// so a test can compare it without holding on to the reward records.
struct ChestShown {
    std::string box;
    std::string purchase;
    std::vector<std::pair<std::string, std::int32_t>> rewards;
    bool backwardForbidden = false;
    bool honor = true;
};

// Opens no chest. Each request is added to shown, and the test decides when the chest closes by
// calling close itself.
class ScriptedChests : public ChestController {
public:
    void SetChest(const std::string& boxId, const std::string& purchaseItemId, RedeemerDataList rewards,
                  std::function<void()> closeCb, bool backwardForbidden, bool honorChest) override {
        // Filled by position, so this list must follow the member order of ChestShown. Swapping
        // the two bools there would still compile and silently exchange their meaning.
        ChestShown s{boxId, purchaseItemId, {}, backwardForbidden, honorChest};
        for (const auto& r : rewards)
            s.rewards.emplace_back(r->ID, r->Quantity);
        shown.push_back(s);
        // A later SetChest replaces this callback, while shown keeps the earlier requests. Nothing
        // here calls it.
        close = std::move(closeCb);
    }
    std::vector<ChestShown> shown;
    std::function<void()> close;
};

class ScriptedChestModel : public ChestModel {
public:
    // The same rate as the tier price that MatchResultTest::SetUp puts into the log-in data.
    // Change both together, or the two sources would price one duration differently.
    std::int32_t SecPerHC() const override { return 600; }
    bool IsSoltFull() const override { return full; }
    bool full = false;
};

// Registers under the ID "UserInventoryModel" and also answers the holdings interface, so one
// object serves both kinds of caller.
class Holdings : public orn::Model, public IRedeemerHoldings {
public:
    std::string ID() const override { return "UserInventoryModel"; }
    std::optional<std::int64_t> HeldQuantity(const std::string&, const std::string& id) const override {
        // Only diamonds are known. With diamonds at 0 the answer is a present value of 0, while
        // another id gives nullopt, so a caller can tell an empty balance from a missing one.
        return id == "resource_diamond" ? std::optional<std::int64_t>(diamonds) : std::nullopt;
    }
    std::int64_t diamonds = 0;
};

// Records each collection with the result screen's state at that moment.
class RecordingGC : public orn::Service, public IGarbageCollector {
public:
    std::string ID() const override { return "GCService"; }
    void GC() override {
        orn::GUIFrameMgr* fm = seams::FrameMgr();
        orn::GUIFrame* f = fm ? fm->GetFrame(MatchResultView::RESULT_FRAME) : nullptr;
        // "gc:none" covers both a missing frame manager and a missing frame; "gc:hidden" means the
        // frame still exists but is not displayed. The entries thus show on which side of the
        // screen's closing a collection ran.
        journal.push_back(f == nullptr ? "gc:none" : f->IsDisplayed() ? "gc:shown" : "gc:hidden");
    }
    std::vector<std::string> journal;
};

// The interface's global sound player over fake clips: each key names the clip "<key>.ogg". Plays counts the
// starts of a key's clip as the engine's audio saw them. Construct inside the application; Ready once every
// clip has loaded.
class GlobalSounds {
public:
    explicit GlobalSounds(std::initializer_list<const char*> keys) {
        auto player = std::make_unique<orn::SingleSoundPlayer>();
        // The player gets a pointer to a member of this object, so it must not outlive it. The
        // destructor body runs before members are destroyed, which takes the player out while
        // assets still exists.
        player->SetAssetSource(&assets);
        for (const char* k : keys) {
            const std::string clip = std::string(k) + ".ogg";
            // The clip is put into the source before it is registered, so it can already be found
            // when the player asks for it.
            assets.AddClip(clip, 0.05f);
            orn::AFXControlParam p;
            p.name = clip;
            orn::GlobalConfigAFXHelper::AddGlobalAFXControlParam(k, p);
            player->Register(clip);
            clips.push_back(clip);
        }
        Mgr().AddSoundPlayer(orn::GlobalSoundService::PLAYER_KEY, std::move(player));
        // Drops plays recorded before this point, so Plays counts from zero for each new instance.
        eng::AudioRecorder::Clear();
    }
    // The player and the sound parameters are registered outside this object. Left in place, they
    // would leak into the next test, with the player pointing at a destroyed asset source.
    ~GlobalSounds() {
        Mgr().RemoveSoundPlayer(orn::GlobalSoundService::PLAYER_KEY);
        orn::GlobalConfigAFXHelper::ClearGlobalAFXParam();
    }
    // False as well when no global player is registered. Meant to be polled while frames are
    // stepped, because a clip stays null until its load is done.
    bool Ready() const {
        orn::SingleSoundPlayer* p = orn::GlobalSoundService::Player();
        if (p == nullptr) return false;
        for (const std::string& c : clips)
            if (p->GetClip(c) == nullptr) return false;
        return true;
    }
    static std::size_t Plays(const std::string& key) {
        // The suffix must match the one added in the constructor, or the count would be 0 for a
        // sound that did play.
        return eng::AudioRecorder::Find(eng::AudioCall::Play, key + ".ogg").size();
    }

private:
    static orn::SoundMgr& Mgr() { return orn::App::GameMgr().SoundMgr(); }
    orn::testing::FakeAssetSource assets;
    std::vector<std::string> clips;
};

// The raw pointers below refer to objects handed over to the game manager, so they are for use
// between SetUp and TearDown only. The peer and the world belong to the fixture.
class MatchResultTest : public RoomsHttpTest {
protected:
    void SetUp() override {
        RoomsHttpTest::SetUp();
        peer = std::make_unique<StreamPeer>();
        ASSERT_TRUE(peer->Start());
        // The base fixture's world is released first. A plain assignment would build the new world
        // while the old one was still attached to the same server.
        world.reset();
        world = std::make_unique<RoomsWorld>(*server, peer.get());
        model->InitMetadata();
        // The address needs the port of a running peer, so Start has to come before this.
        push = gm().AddService(
            std::make_unique<PushService>("127.0.0.1:" + std::to_string(peer->Port()), "tok"));
        ASSERT_TRUE(Pump([&] { return push->Ready(); }));
        gc = gm().AddService(std::make_unique<RecordingGC>());
        FillRedeemers();
        AddScreen(BattleTemplates::ResultScreen());
        AddScreen(BattleTemplates::ResultDialog());
        Garage();
        Ctl();
        battle = gm().AddModel(std::make_unique<BattleModel>());
        holdings = gm().AddModel(std::make_unique<Holdings>());
        chestModel = gm().AddModel(std::make_unique<ScriptedChestModel>());
        chests = gm().AddController(std::make_unique<ScriptedChests>());
        // The log-in "resource" entry with one time tier: a diamond per 600 s, so 3600 s cost 6, 5400 s 9 and
        // 7200 s 12.
        TierPrices::ResetCache();
        login = gm().AddModel(std::make_unique<LoginModel>());
        proto::ResourceConf conf;
        proto::ResourcePrice* tier = conf.add_timeprices();
        tier->set_amount(0);
        tier->set_quantityperdiamond(600);
        proto::MetadataInfoResp* info = login->LoginData.mutable_metadatainfo()->add_metadatalist();
        info->set_name(ResourceModel::METADATA_NAME);
        info->set_hash("h-match-result-resource");
        // The price entry travels as serialized bytes, so conf must be complete by this line;
        // later changes to it would not reach the log-in data.
        info->set_data(conf.SerializeAsString());
        home = gm().AddState(std::make_unique<ScriptedHome>());
        state = gm().AddState(std::make_unique<MatchResultState>());
        view = gm().AddView(std::make_unique<MatchResultView>());
        ctl = gm().AddController(std::make_unique<MatchResultController>());
    }
    // The world goes first because it was given a raw pointer to the peer. The push service is
    // removed before the peer stops, so the client is gone before its server end. The redeemers
    // table is global and is reset here so the next test does not inherit it.
    void TearDown() override {
        world.reset();
        gm().RemoveController("MatchResultController");
        gm().RemoveController("RoomController");
        gm().RemoveService("PushService");
        peer->Stop();
        redeemers::ResetForTest();
        RoomsHttpTest::TearDown();
    }

    static void FillRedeemers() {
        using W = TableBlobWriter;
        // Picks the variant alternative by position, so the index must be adjusted if the order of
        // TableValue's types changes.
        auto str = [](const std::string& s) { return TableValue(std::in_place_index<3>, s); };
        auto row = [&](const char* id, const char* type, const char* small) {
            // The large icon is derived from the id: "chest_wood" gets "chest_wood_l". The small
            // one is given separately.
            return W::Row{{"id", str(id)},
                          {"type", str(type)},
                          {"icon_small", str(small)},
                          {"icon_large", str(std::string(id) + "_l")}};
        };
        const std::string blob = W::fromSchema("redeemers")
                                     .row(row("resource_gold", "resource", "gold_s"))
                                     .row(row("resource_diamond", "resource", "dia_s"))
                                     .row(row("chest_wood", "box", "chest_wood_s"))
                                     .row(row("resource_xp", "resource", "xp_s"))
                                     .row(row("resource_rb_point", "resource", "rb_s"))
                                     .bytes();
        redeemers::Reset(std::string_view(blob));
    }

    // The match type and, for "quick" and "rank", the player's group on the server.
    void Match(const std::string& type, bool group = true) {
        model->SetMatchType(type);
        // For other match types, or with group false, gid stays empty and the server has no group
        // for the player.
        if (group && (type == "quick" || type == "rank")) gid = world->AddGroup("u1", type);
    }
    // The result state entered from home, with its screen on display.
    void EnterResult() {
        if (Active() != "HomeState") gm().SetActiveState("HomeState");
        gm().SetActiveState(MatchResultState::STATE_ID);
        // A failed assertion returns from this helper only, so the calling test runs on after it.
        ASSERT_TRUE(StepTo(MatchResultView::RESULT_FRAME, FS::Ready, 30));
    }
    // Delivers a won chest as a match result would, through the battle model. The default 3600 s
    // costs 3600 / 600 = 6 diamonds to skip.
    void WinChest(const std::string& id = "c1", std::int64_t duration = 3600) {
        auto r = std::make_shared<proto::BattleMatchingResolve>();
        auto* c = r->mutable_matchchest();
        c->set_chestid(id);
        // Must be an id that FillRedeemers has a row for.
        c->mutable_box()->set_id("chest_wood");
        c->set_duration(duration);
        battle->UpdateMatchRewards(r);
    }
    std::string Active() { return gm().GetActiveState().ID(); }
    // Looked up afresh on each call, so it follows a frame that was closed and reopened. Null when
    // there is no frame or its logic has another type; Dialog does the same.
    MatchResultFrameLogic* Screen() {
        orn::GUIFrame* f = fm().GetFrame(MatchResultView::RESULT_FRAME);
        return f ? dynamic_cast<MatchResultFrameLogic*>(f->Logic()) : nullptr;
    }
    MatchResultDialogFrameLogic* Dialog() {
        orn::GUIFrame* f = fm().GetFrame(MatchResultView::DIALOG_FRAME);
        return f ? dynamic_cast<MatchResultDialogFrameLogic*>(f->Logic()) : nullptr;
    }
    // A click on one of the dialog's buttons ("Close" or "Ok").
    void Press(const std::string& button) {
        orn::GUIFrame* f = fm().GetFrame(MatchResultView::DIALOG_FRAME);
        ASSERT_NE(f, nullptr);
        auto* b = ui::FindComp<eng::Button>(f->Root(), "BottomButtons/" + button);
        ASSERT_NE(b, nullptr);
        // Calls the button's listeners directly, with no pointer event involved.
        b->onClick.Invoke();
    }
    // Requests the test server's world has recorded for this path.
    std::size_t Count(const std::string& path) { return world->Requests(path).size(); }

    std::unique_ptr<StreamPeer> peer;
    PushService* push = nullptr;
    RecordingGC* gc = nullptr;
    BattleModel* battle = nullptr;
    Holdings* holdings = nullptr;
    ScriptedChestModel* chestModel = nullptr;
    ScriptedChests* chests = nullptr;
    LoginModel* login = nullptr;
    ScriptedHome* home = nullptr;
    MatchResultState* state = nullptr;
    MatchResultView* view = nullptr;
    MatchResultController* ctl = nullptr;
    // Id of the group Match created on the server; empty when it made none.
    std::string gid;
};

} // namespace skarn::test
