// The room and match-group model: the current id and its event, teams, replacement of infos, look-ups of
// the local member and the matching time-outs from the "matching" metadata.
#include "game/rooms/CounterpartTableModel.h"

#include "tests/game/rooms/RoomsTestSupport.h"

namespace skarn::test {
namespace {

using Seats = std::vector<std::pair<std::string, int>>;

// Writes each member as id@seat in list order, such as b@4, so one comparison checks who is in a
// list, in which order and on which seat.
std::vector<std::string> Uids(const CounterpartTableInfo::MemberList& l) {
    std::vector<std::string> out;
    for (const auto& m : l)
        out.push_back(m->UID + "@" + std::to_string(m->Location));
    return out;
}

class CounterpartTableModelTest : public RoomsTest {};

TEST_F(CounterpartTableModelTest, CurrentIdEmitsOnlyOnAChangeToANonEmptyId) {
    struct Step {
        std::string id;
        int emitted;
    };
    // The repeated r1 is silent, and so is going to the empty id. The last g2 emits again because
    // the empty id came in between: the comparison is with the current id, not with the last one
    // announced.
    const Step steps[] = {{"r1", 1}, {"r1", 0}, {"g2", 1}, {"", 0}, {"", 0}, {"g2", 1}};
    for (const auto& s : steps) {
        // The event count keeps growing over the steps, so each step is judged by its difference.
        const int before = events->Count(GGE::CURRENT_RID_CHANGED);
        model->SetCurrentTID(s.id);
        EXPECT_EQ(events->Count(GGE::CURRENT_RID_CHANGED) - before, s.emitted) << "to '" << s.id << "'";
        EXPECT_EQ(model->CurrentTID(), s.id);
    }
}

TEST_F(CounterpartTableModelTest, GroupUpdateMakesItCurrentRoomUpdateDoesNot) {
    model->InitMetadata();
    model->UpdateTableByRoomInfo(Room("r1", {{"u1", 0}}));
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_NE(model->GetTableInfo("r1"), nullptr);
    EXPECT_EQ(events->Count(GGE::CURRENT_RID_CHANGED), 0);

    // The handler of the id change already sees the new info.
    std::shared_ptr<CounterpartTableInfo> seen;
    // The probe looks up the current table from inside the event. The model therefore has to store
    // the new info before it changes the id; in the other order the handler would find no g1.
    struct Probe {
        CounterpartTableModel* m;
        std::shared_ptr<CounterpartTableInfo>* out;
        void On(const orn::Event&) { *out = m->GetCurrentTableInfo(); }
    } probe{model, &seen};
    gm().EventMgr().RegisterHandler(GGE::CURRENT_RID_CHANGED, orn::EventMgr::EventHandler(&probe, &Probe::On));
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    // An equal handler, built again from the same object and method, is enough to unregister. It
    // has to go before the local probe does.
    gm().EventMgr().UnRegisterHandler(GGE::CURRENT_RID_CHANGED, orn::EventMgr::EventHandler(&probe, &Probe::On));
    EXPECT_EQ(model->CurrentTID(), "g1");
    EXPECT_EQ(events->Count(GGE::CURRENT_RID_CHANGED), 1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->RoomID, "g1");

    model->UpdateTableByRoomInfo(Room("r1", {{"u1", 0}}));
    EXPECT_EQ(model->CurrentTID(), "g1") << "a room update leaves the current id alone";
}

TEST_F(CounterpartTableModelTest, TeamsFollowSeatsForRoomsAndOneTeamForGroups) {
    model->InitMetadata();
    // Seats 0 and 1 land in team A, seats 4 and 5 in team B. The seats are given out of order, so
    // Members shows that it keeps the record's order and does not sort by seat.
    model->UpdateTableByRoomInfo(Room("r1", {{"a", 0}, {"b", 4}, {"c", 1}, {"d", 5}}));
    const auto room = model->GetTableInfo("r1");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(Uids(room->TeamA), (std::vector<std::string>{"a@0", "c@1"}));
    EXPECT_EQ(Uids(room->TeamB), (std::vector<std::string>{"b@4", "d@5"}));
    EXPECT_EQ(Uids(room->Members), (std::vector<std::string>{"a@0", "b@4", "c@1", "d@5"}));
    EXPECT_FALSE(room->IsMatching);

    // Seat 4 would put c into team B in a room; in a group it stays in team A with the others, and
    // Members remains empty.
    proto::MatchGroup g = Group("g1", {{"a", 0}, {"b", 3}, {"c", 4}});
    g.set_matching(true);
    model->UpdateTableByMatchGroupInfo(g);
    const auto group = model->GetTableInfo("g1");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(Uids(group->TeamA), (std::vector<std::string>{"a@0", "b@3", "c@4"}));
    EXPECT_TRUE(group->TeamB.empty());
    EXPECT_TRUE(group->Members.empty());
    EXPECT_TRUE(group->IsMatching);
    EXPECT_FALSE(group->EnableAI);
}

TEST_F(CounterpartTableModelTest, HeldInfoKeepsOldDataOnUpdateAndIsEmptiedByClearCurrent) {
    model->InitMetadata();
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}}));
    const auto held = model->GetCurrentTableInfo();
    model->UpdateTableByMatchGroupInfo(Group("g1", {{"u1", 0}, {"u2", 1}}));
    EXPECT_EQ(held->TeamA.size(), 1u) << "an update builds a new info";
    EXPECT_EQ(model->GetCurrentTableInfo()->TeamA.size(), 2u);

    // ClearCurrent empties the info object itself besides dropping it from the model, so whoever
    // still holds the pointer sees an empty id and team. An update, in contrast, leaves a held
    // info unchanged.
    const auto newest = model->GetCurrentTableInfo();
    model->ClearCurrent();
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_EQ(model->GetTableInfo("g1"), nullptr);
    EXPECT_EQ(newest->RoomID, "");
    EXPECT_TRUE(newest->TeamA.empty());
    model->ClearCurrent(); // with no current table: only the id
    EXPECT_EQ(model->CurrentTID(), "");
}

TEST_F(CounterpartTableModelTest, MembersFromNothingAndFromRecordsWithoutSeat) {
    // The cast picks the constructor, since a bare nullptr would fit both the RoomMember and the
    // MatchMember overload. A member made from nothing gets seat -1 and fails Validate.
    const CounterpartTableMember none(static_cast<const proto::RoomMember*>(nullptr));
    EXPECT_EQ(none.Location, -1);
    EXPECT_FALSE(none.Validate());
    // No seat is set on this record, and protobuf then reads the number as 0. A missing seat thus
    // cannot be told from seat 0 and still passes Validate.
    proto::RoomMember rm;
    rm.set_memid("u9");
    rm.set_ai(true);
    const CounterpartTableMember fromRoom(&rm);
    EXPECT_EQ(fromRoom.Location, 0);
    EXPECT_TRUE(fromRoom.IsAI);
    EXPECT_TRUE(fromRoom.Validate());
    proto::MatchMember mm;
    mm.set_memid("u9");
    mm.set_nickname("Nine");
    mm.set_picurl("pic");
    const CounterpartTableMember fromGroup(&mm);
    EXPECT_EQ(fromGroup.Location, 0);
    EXPECT_FALSE(fromGroup.IsAI);
    EXPECT_EQ(fromGroup.PlayerName, "Nine");
    EXPECT_EQ(fromGroup.Portrait, "pic");

    const CounterpartTableInfo nullRoom(static_cast<const proto::RoomInfo*>(nullptr));
    EXPECT_EQ(CountLines("Fail to init RoomInfo, because RoomInfo is null"), 1);
    const CounterpartTableInfo nullGroup(static_cast<const proto::MatchGroup*>(nullptr));
    EXPECT_EQ(CountLines("Fail to init RoomInfo, because MatchGroup is null"), 1);
    EXPECT_TRUE(nullRoom.TeamA.empty());
}

TEST_F(CounterpartTableModelTest, RecordsWithoutIdAreRefused) {
    model->InitMetadata();
    // The second argument ends up behind the colon of the log line, which tells the two refused
    // records apart.
    model->UpdateTableByRoomInfo(Room("", {{"u1", 0}}), "1006");
    model->UpdateTableByMatchGroupInfo(Group("", {{"u1", 0}}), "1003");
    EXPECT_EQ(model->TableCount(), 0u);
    EXPECT_EQ(model->CurrentTID(), "");
    EXPECT_EQ(events->Count(GGE::CURRENT_RID_CHANGED), 0);
    EXPECT_EQ(CountLines("table record without id:1006"), 1);
    EXPECT_EQ(CountLines("table record without id:1003"), 1);
}

TEST_F(CounterpartTableModelTest, MatchingTimeOutByType) {
    // InitMetadata is not called in this test, so there is no matching config: the result is 0 and
    // the lack is logged once.
    EXPECT_EQ(model->GetMaxMatchingTime("rank"), 0);
    EXPECT_EQ(CountLines("matching config is null"), 1);
}

TEST_F(CounterpartTableModelTest, LocalMemberSearchesTeamAThenTeamB) {
    model->InitMetadata();
    EXPECT_EQ(model->GetLocalMember(), nullptr) << "no table";
    // The local user u1 sits on seat 4 and so in team B, while x holds team A. A search that
    // stopped after team A would find nobody.
    model->UpdateTableByRoomInfo(Room("r1", {{"x", 0}, {"u1", 4}}, "u1"));
    model->SetCurrentTID("r1");
    ASSERT_NE(model->GetLocalMember(), nullptr);
    EXPECT_EQ(model->GetLocalMember()->Location, 4);
    EXPECT_TRUE(model->IsCurrentTableOwner());
    EXPECT_TRUE(CounterpartTableHelper::IsCurCounterpartTableLeader(Current().get()));
    EXPECT_EQ(model->GetCurrentTableMember(0)->UID, "x");
    EXPECT_EQ(model->GetTableMember("r1", 2), nullptr);
    EXPECT_EQ(model->GetTableMember("nope", 0), nullptr);

    // The same table is now seen as x: the local member moves to seat 0, and ownership is lost
    // because the room's owner is still u1.
    user->uid = "x";
    EXPECT_EQ(CounterpartTableHelper::GetCurMember(Current().get())->Location, 0);
    EXPECT_FALSE(model->IsCurrentTableOwner());
    EXPECT_EQ(CounterpartTableHelper::GetCurMember(nullptr), nullptr);
    EXPECT_FALSE(CounterpartTableHelper::IsCurCounterpartTableLeader(nullptr));

    gm().RemoveModel("UserModel");
    th().Step();
    EXPECT_EQ(model->GetLocalMember(), nullptr) << "no signed-in user";
    EXPECT_FALSE(model->IsCurrentTableOwner());
    EXPECT_FALSE(CounterpartTableHelper::IsCurCounterpartTableLeader(Current().get()));
}

TEST_F(CounterpartTableModelTest, DestroyEmptiesTheTables) {
    model->InitMetadata();
    model->UpdateTableByRoomInfo(Room("r1", {{"u1", 0}}));
    // The match type is set beforehand to show that OnDestroy empties the tables but leaves this
    // value in place.
    model->SetMatchType("room");
    model->OnDestroy();
    EXPECT_EQ(model->TableCount(), 0u);
    EXPECT_EQ(model->MatchType(), "room");
}

} // namespace
} // namespace skarn::test
