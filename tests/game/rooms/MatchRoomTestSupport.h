/*
 * Puts a match room on screen and changes its group the way the server would. Enter fills the
 * model first and opens the frame afterwards, so the screen starts from a finished group; Push
 * then sends a serialized update through the router that SetUp registered. Widgets are looked up
 * by path at the moment of the call, and a look-up that finds nothing answers with null, false or
 * a marker text. An assertion that fails inside a helper ends only that helper, so the test itself
 * goes on.
 */
#pragma once
// Fixture of the match room tests: the rooms HTTP fixture with the matching time-out of "rank" served as
// metadata, group updates dispatched as 1003 pushes through a router the room controller listens on, the
// shipped "ui_match_room" with a recording portrait in both slots, the common dialog, and doubles of the
// showroom, the top bar and a garage of several cars.
#include <any>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/scene/AnimationEventDispatcher.h"
#include "framework/core/scene/Map.h"
#include "framework/net/stream/StreamMsg.h"
#include "framework/net/stream/StreamMsgRouter.h"
#include "game/rooms/ui/MatchRoomFrameLogic.h"
#include "game/rooms/ui/MatchRoomOpItem.h"
#include "game/rooms/ui/MatchRoomPlayerItem.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/match_room.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "tests/game/rooms/RoomsTestSupport.h"
#include "tests/game/rooms/ShowroomDoubles.h"
#include "tests/support/uikit/skarn/SharedScreens.h"

namespace skarn::test {

// Cars "c0".."c<n-1>" with paints "p<i>" and skins "s<i>"; SetCurCar selects.
class CarsGarage : public orn::Model, public IGarageCars {
public:
    explicit CarsGarage(int n) {
        // Numbering starts at 0: three cars give c0 to c2, and selecting index 1 gives paint p1
        // and skin s1.
        for (int i = 0; i < n; ++i)
            cars.push_back({"c" + std::to_string(i), "p" + std::to_string(i), "s" + std::to_string(i)});
    }
    std::string ID() const override { return "UserGarageModel"; }
    std::int32_t CarCount() const override { return static_cast<std::int32_t>(cars.size()); }
    std::int32_t CurCarIndex() const override { return cur; }
    const CarRef* CurCar() const override {
        // The range is checked before the cast, as a negative index would turn into a huge one.
        // With three cars, -1 and 3 both give null. The pointer leads into the vector and is good
        // only until the vector changes.
        return cur >= 0 && cur < CarCount() ? &cars[static_cast<std::size_t>(cur)] : nullptr;
    }
    void SetCurCar(std::int32_t index) override {
        cur = index;
        selected.push_back(index);
    }
    std::vector<CarRef> cars;
    std::int32_t cur = 0;
    std::vector<std::int32_t> selected;
};

struct Mem {
    std::string uid;
    bool ready = false;
    std::string paint = "";
    std::string flag = "";
};

class MatchRoomTest : public RoomsHttpTest {
protected:
    using State = MatchRoomFrameLogic::RoomState;
    static constexpr const char* ID = RoomView::MATCH_ROOM_FRAME_ID;

    void SetUp() override {
        RoomsHttpTest::SetUp();
        model->InitMetadata();
        Ctl().RegisterRouter(&pushRouter);
        AddScreen(skarnkit::CommonDialog());
        hooks.loc.texts["ID_MATCH_ROOM_IN_MATCHING"] = "IN_MATCHING {0}";
        ServeMatchingTime(60);
    }
    void TearDown() override {
        // Done while the controller and the router both still exist: the router is a member of
        // this fixture and goes away with it. The controller may be absent, hence the test for
        // null.
        if (auto* c = gm().GetController<RoomController>()) c->UnregisterRouter();
        RoomsHttpTest::TearDown();
    }

    // Serves the matching time-out of "rank" and waits for the model to take it.
    void ServeMatchingTime(int seconds) {
        proto::MatchingConfig conf;
        auto* rule = conf.add_rules();
        rule->set_matchtype("rank");
        rule->set_matchingtimeoutduration(seconds);
        metadata->SetBlob("matching", "h-matching-" + std::to_string(seconds), Bytes(conf));
        // -100 marks that the callback has not run yet. The code it brings is not judged; the
        // check on the model below decides whether the value arrived.
        int code = -100;
        svc->RefreshMetadata("matching", false, [&](const std::string&, int c) { code = c; });
        ASSERT_TRUE(Pump([&] { return code != -100; }));
        ASSERT_EQ(model->GetMaxMatchingTime("rank"), seconds);
    }

    static proto::MatchGroup MakeGroup(const std::vector<Mem>& members, const std::string& leader,
                                       bool matching = false, bool start = false) {
        proto::MatchGroup g;
        g.set_gid("g1");
        g.set_leader(leader);
        g.set_matching(matching);
        g.set_start(start);
        int loc = 0;
        for (const Mem& m : members) {
            auto* p = g.add_members();
            p->set_memid(m.uid);
            // Places follow the list, so u5, u1, u6 get 0, 1, 2. The leader is set apart from this
            // and need not be first.
            p->set_loc(loc++);
            p->set_ready(m.ready);
            p->set_nickname("n_" + m.uid);
            p->set_picurl("pic_" + m.uid);
            p->set_picframe("frame_" + m.uid);
            p->set_paint(m.paint);
            p->set_flag(m.flag);
        }
        return g;
    }
    // A 1003 from the server: stored by the room controller, then MATCH_GROUP_INFO_UPDATED.
    void Push(const std::vector<Mem>& members, const std::string& leader = "u1", bool matching = false,
              bool start = false) {
        proto::SCBattleMatchGroupUpdate u;
        *u.mutable_group() = MakeGroup(members, leader, matching, start);
        // The update travels in its serialized form, so it has to be decoded on the way in.
        // Nothing is stepped here, and tests read the logic right after the call.
        const std::string payload = Bytes(u);
        pushRouter.Dispatch(orn::StreamMsg(1003, orn::Bytes(payload.begin(), payload.end())));
    }
    // Makes the group current (without the screen hearing of it) and opens the screen.
    void Enter(const std::vector<Mem>& members, const std::string& leader = "u1", const std::string& type = "rank") {
        // These settings come before Open because the screen is built from them; a group of type
        // "quick", for example, gets no slot items.
        model->SetMatchType(type);
        model->MatchMode = "mode_a";
        model->UpdateTableByMatchGroupInfo(MakeGroup(members, leader));
        model->SetCurrentTID("g1");
        Open();
    }
    void Open() {
        // A frame that was closed but is still loaded is opened again as it is. Its portraits are
        // in place already, and a second round would add a second recorder to each slot.
        if (fm().GetFrame(ID) == nullptr) {
            bool loaded = false;
            View().LoadFrame(ID, [&] { loaded = true; });
            ASSERT_TRUE(th().StepUntil([&] { return loaded; }, 60));
            for (const char* c : {"left_container", "right_container"}) {
                eng::SceneObject* p = ui::FindObj(Root(), std::string(c) + "/info_player/player_portrait");
                ASSERT_NE(p, nullptr);
                p->AddComponent<skarnkit::RecordingPortrait>();
            }
        }
        fm().Open(ID);
        ASSERT_TRUE(StepTo(ID, FS::Ready));
        // The slots' member panels have faded in and drawn their members.
        th().Step(10);
    }
    MatchRoomFrameLogic* Logic() { return View().MatchRoomLogic(); }
    // The bar and the slot items are null again once the frame has closed, so fetch them anew and
    // do not keep them.
    MatchRoomOpItem* Bar() { return Logic()->OpItem(); }
    MatchRoomPlayerItem* Left() { return Logic()->LeftItem(); }
    MatchRoomPlayerItem* Right() { return Logic()->RightItem(); }
    eng::SceneObject* Root() {
        orn::GUIFrame* f = fm().GetFrame(ID);
        return f ? f->Root() : nullptr;
    }
    eng::SceneObject* Obj(const std::string& path) { return ui::FindObj(Root(), path); }
    bool Shown(const std::string& path) {
        eng::SceneObject* o = Obj(path);
        // activeSelf looks at the object's own switch alone, so a child of a hidden parent still
        // counts as shown. A path that does not exist counts as hidden.
        return o != nullptr && o->activeSelf();
    }
    std::string TextOf(const std::string& path) {
        auto* t = ui::FindComp<eng::Text>(Root(), path);
        return t ? t->text() : "?";
    }
    eng::Button* Btn(const std::string& path) { return ui::FindComp<eng::Button>(Root(), path); }
    void Click(const std::string& path) {
        eng::Button* b = Btn(path);
        ASSERT_NE(b, nullptr) << path;
        // Raises the click directly, without a hit test, so a hidden or covered button reacts too.
        b->onClick.Invoke();
    }
    eng::Animator* Anim(const std::string& path) { return ui::FindComp<eng::Animator>(Root(), path); }
    // The triggers set on the animator at `path` since the last call.
    std::vector<std::string> Triggers(const std::string& path) {
        std::vector<std::string> out;
        eng::Animator* a = Anim(path);
        if (a == nullptr) return {"no animator"};
        // Recorded calls look like "SetTrigger:fade_in"; the prefix has 11 characters, so cutting
        // there leaves "fade_in". Other recorded calls are passed over, yet cleared with the rest.
        for (const auto& c : a->calls())
            if (c.rfind("SetTrigger:", 0) == 0) out.push_back(c.substr(11));
        a->ClearCalls();
        return out;
    }
    skarnkit::RecordingPortrait* Portrait(const std::string& container) {
        return ui::FindComp<skarnkit::RecordingPortrait>(Root(), container + "/info_player/player_portrait");
    }
    // The data of the dialog on screen, once shown.
    CommonDialogDataPtr Dialog() {
        if (!StepTo(CommonDialogLogic::RES_ID, FS::Ready)) return nullptr;
        auto logic = CommonDialogLogic::GetLogic();
        return logic ? logic->Data() : nullptr;
    }
    void CloseDialog() {
        CommonDialogLogic::Close(nullptr);
        StepTo(CommonDialogLogic::RES_ID, FS::Hide);
    }
    // An event as the hook on `obj` raises it.
    static void EmitHook(const char* name, eng::SceneObject* obj = nullptr) {
        // std::any only gives back the exact type put in, so the name goes in as a std::string and
        // not as a character pointer. Without an object the second entry still holds a typed null
        // pointer.
        const std::array<std::any, 2> args = {std::any(std::string(name)), std::any(obj)};
        orn::AnimationEventDispatcher::Instance().Emit(name, args);
    }
    std::vector<std::string> RequestPaths() const {
        std::vector<std::string> out;
        for (const auto& r : RoomRequests()) out.push_back(r.path);
        return out;
    }

    class PushRouter : public orn::StreamMsgRouter {
    public:
        PushRouter() : orn::StreamMsgRouter(nullptr, nullptr, false) {}
    };
    PushRouter pushRouter;
};

} // namespace skarn::test
