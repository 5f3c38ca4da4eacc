// Checks the generated message set against the wire contract: counts, rules, types, names and the
// proto2 features the set must not use.
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "protocol/car_chest.pb.h"
#include "protocol/device_report.pb.h"
#include "protocol/item_store.pb.h"
#include "protocol/login.pb.h"
#include "protocol/match_room.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/metadata_tables.pb.h"
#include "protocol/misc.pb.h"
#include "protocol/social.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_snapshot.pb.h"
#include "protocol/stage_update.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "protocol/user.pb.h"

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

// One row of the wire contract for a single .proto file. The three census tests that loop over
// Files() read these rows, so a schema change has to be matched here before the tests pass again.
struct FileCase {
    const char* name;
    const Descriptor* anchor; // any message of the file; referencing it links the file in
    // Counts nested messages as well as top-level ones. The 18 of social, for example, include
    // UserAchievement.DataEntry and UserAchievement.ClaimedEntry.
    int messages;
    // Sum of the fields over the same set of messages, nested ones included.
    int fields;
    // Direct imports as bare stems. They must stand in alphabetical order, because the test sorts
    // only the list it reads from the descriptor.
    std::vector<std::string> imports;
};

// The table is built on first use and then lives until the program ends, so callers may keep
// references into it. Its columns add up to 304 messages and 976 fields. TotalsByRuleAndType
// states the same sums as 300 top-level messages plus 4 nested ones, so a changed count has to be
// edited in both places.
const std::vector<FileCase>& Files() {
    static const std::vector<FileCase> files = {
        {"stage_setup", proto::BattlePaint::descriptor(), 28, 62, {"match_room"}},
        {"stage_update", proto::SCBattleUpdate::descriptor(), 25, 104, {}},
        {"stage_snapshot",
         proto::SCBattleFetchMatchInfo::descriptor(),
         24,
         96,
         {"stage_setup", "stage_update"}},
        {"stream_push_chat", proto::SCChatToUser::descriptor(), 23, 44, {"item_store", "match_room"}},
        {"metadata_tables", proto::GdsResp::descriptor(), 11, 25, {"stage_setup"}},
        {"metadata_features", proto::Product::descriptor(), 25, 99, {"item_store"}},
        {"misc", proto::Vector3::descriptor(), 24, 41, {"item_store", "match_room", "stage_setup"}},
        {"item_store", proto::Redeemer::descriptor(), 23, 64, {}},
        {"car_chest", proto::CarInfo::descriptor(), 14, 38, {"item_store"}},
        {"user", proto::UserProfile::descriptor(), 28, 92, {"item_store"}},
        {"social", proto::UserAchievement::descriptor(), 18, 53, {"item_store"}},
        {"match_room", proto::MatchInfo::descriptor(), 34, 106, {"car_chest", "item_store"}},
        {"device_report", proto::DeviceProfile::descriptor(), 11, 53, {}},
        {"login",
         proto::AuthUserLoginResult::descriptor(),
         16,
         99,
         {"car_chest", "device_report", "item_store", "match_room", "social", "user"}},
    };
    return files;
}

// Turns a stem into the name under which the descriptor knows the file: "login" becomes
// "protocol/login.proto". Both the file's own name and its imports are compared in this form.
std::string Path(const std::string& stem) {
    return "protocol/" + stem + ".proto";
}

// Visits d first and then recurses into its nested types, so a parent is seen before its children
// and each message is seen once.
void ForEachMessage(const Descriptor* d, const std::function<void(const Descriptor*)>& fn) {
    fn(d);
    for (int i = 0; i < d->nested_type_count(); ++i)
        ForEachMessage(d->nested_type(i), fn);
}

// Walks the files listed in Files(), reaching each one through its anchor. A .proto file without a
// row there is not visited and does not count towards the totals.
void ForEachMessage(const std::function<void(const Descriptor*)>& fn) {
    for (const auto& f : Files()) {
        const FileDescriptor* file = f.anchor->file();
        for (int i = 0; i < file->message_type_count(); ++i)
            ForEachMessage(file->message_type(i), fn);
    }
}

// Looks a message up by its name without the package. Nested messages use a dot:
// "UserAchievement.DataEntry" is searched as "proto.UserAchievement.DataEntry". The match is
// case-sensitive and an unknown name gives null.
const Descriptor* Find(const std::string& name) {
    return google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName("proto." + name);
}

TEST(MessageCensus, PerFileCountsAndImports) {
    for (const auto& c : Files()) {
        SCOPED_TRACE(c.name);
        const FileDescriptor* file = c.anchor->file();
        // A wrong anchor would compare the counts of some other file, so the test ends here
        // instead of reporting misleading numbers for the row.
        ASSERT_EQ(file->name(), Path(c.name));
        int messages = 0, fields = 0;
        for (int i = 0; i < file->message_type_count(); ++i)
            ForEachMessage(file->message_type(i), [&](const Descriptor* d) {
                ++messages;
                fields += d->field_count();
            });
        EXPECT_EQ(messages, c.messages);
        EXPECT_EQ(fields, c.fields);
        std::vector<std::string> imports;
        for (int i = 0; i < file->dependency_count(); ++i)
            imports.push_back(file->dependency(i)->name());
        std::vector<std::string> expected;
        for (const auto& stem : c.imports)
            expected.push_back(Path(stem));
        // Descriptor order follows the import statements in the .proto file. Sorting it makes the
        // check independent of that order, while a missing or extra import still fails.
        std::sort(imports.begin(), imports.end());
        EXPECT_EQ(imports, expected);
    }
}

// Gathers everything in one walk over the messages and compares afterwards, so a failure shows the
// complete map or set rather than the first field that differs.
TEST(MessageCensus, TotalsByRuleAndType) {
    int top = 0;
    // Holds full names, since a nested message is only identified together with its parent. The
    // set of empty messages below holds short names instead.
    std::set<std::string> nested;
    int fields = 0;
    std::map<std::string, int> rules;
    std::map<std::string, int> types;
    int maxNumber = 0;
    std::string maxField;
    std::set<std::string> required;
    std::set<std::string> empty;
    ForEachMessage([&](const Descriptor* d) {
        if (d->containing_type())
            nested.insert(d->full_name());
        else
            ++top;
        if (d->field_count() == 0) empty.insert(d->name());
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor* f = d->field(i);
            ++fields;
            // A field falls into exactly one of the three groups, so the expected counts must add
            // up to the field total: 845 + 126 + 5 = 976.
            ++rules[f->is_required() ? "required" : f->is_repeated() ? "repeated" : "optional"];
            // A type that the contract does not list, such as double or an enum, would create a
            // new key here and make the map comparison fail even if the total stayed the same.
            ++types[f->type() == FieldDescriptor::TYPE_MESSAGE ? "message" : f->type_name()];
            if (f->is_required()) required.insert(f->full_name());
            // The comparison is strict, so if two fields shared the highest number the one visited
            // first would be kept.
            if (f->number() > maxNumber) {
                maxNumber = f->number();
                maxField = f->full_name();
            }
        }
    });
    EXPECT_EQ(top, 300);
    EXPECT_EQ(nested, (std::set<std::string>{
                          "proto.Product.ProductIDsByChannelEntry", "proto.UserAchievement.DataEntry",
                          "proto.UserAchievement.ClaimedEntry", "proto.AuthUserLoginResult.TutorialEntry"}));
    EXPECT_EQ(fields, 976);
    EXPECT_EQ(rules, (std::map<std::string, int>{{"optional", 845}, {"repeated", 126}, {"required", 5}}));
    // Required fields exist only in the two vector messages. The encoder tests lean on this: these
    // are the values that are written even when they are zero.
    EXPECT_EQ(required, (std::set<std::string>{"proto.Vector2.X", "proto.Vector2.Y", "proto.Vector3.X",
                                               "proto.Vector3.Y", "proto.Vector3.Z"}));
    // These seven counts also add up to 976, which is a quick check when a field is added or
    // changes its type.
    EXPECT_EQ(types, (std::map<std::string, int>{{"string", 354},
                                                 {"int32", 277},
                                                 {"bool", 72},
                                                 {"int64", 40},
                                                 {"float", 23},
                                                 {"bytes", 7},
                                                 {"message", 203}}));
    EXPECT_EQ(maxNumber, 71);
    EXPECT_EQ(maxField, "proto.SCBattleUpdate.PaintMatch");
    EXPECT_EQ(empty, (std::set<std::string>{"CSBattleFetchMatchInfo", "SCBattleMatchStart",
                                            "SCBattleMatchStartCountdown", "SCBattleMatchResume",
                                            "CSBattleActorStopMove", "SCBattleMatchingStop"}));
}

// File-level and message-level declarations are separate in the descriptors, so both are checked:
// an enum inside a message would not show up in the count of its file.
TEST(MessageCensus, NoFeatureBeyondPlainProto2) {
    for (const auto& c : Files()) {
        const FileDescriptor* file = c.anchor->file();
        SCOPED_TRACE(file->name());
        EXPECT_EQ(file->syntax(), FileDescriptor::SYNTAX_PROTO2);
        EXPECT_EQ(file->package(), "proto");
        EXPECT_EQ(file->enum_type_count(), 0);
        EXPECT_EQ(file->extension_count(), 0);
        EXPECT_EQ(file->service_count(), 0);
    }
    ForEachMessage([](const Descriptor* d) {
        SCOPED_TRACE(d->full_name());
        EXPECT_EQ(d->enum_type_count(), 0);
        // Numbers that a message skips are left undeclared rather than reserved, so a gap in the
        // numbering is no reason for this to fail.
        EXPECT_EQ(d->reserved_range_count(), 0);
        EXPECT_EQ(d->reserved_name_count(), 0);
        EXPECT_EQ(d->extension_range_count(), 0);
        EXPECT_EQ(d->oneof_decl_count(), 0);
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor* f = d->field(i);
            SCOPED_TRACE(f->name());
            EXPECT_FALSE(f->is_map());
            // An unpacked repeated field writes a tag before every element. Packing one would
            // change the bytes sent even though a decoder would read the same values.
            EXPECT_FALSE(f->is_packed());
            // Without declared defaults an absent scalar reads as zero, false or empty. That is
            // why the encoder can leave out such values without changing what the receiver reads.
            EXPECT_FALSE(f->has_default_value());
        }
    });
}

// The four key/value messages have the shape of protobuf map entries but are declared as ordinary
// nested messages, so their lists keep wire order and duplicate keys.
TEST(MessageCensus, MapEntriesAreRepeatedKeyValueMessages) {
    struct Case {
        const char* entry;
        FieldDescriptor::Type key;
        FieldDescriptor::Type value;
    };
    const Case cases[] = {
        {"Product.ProductIDsByChannelEntry", FieldDescriptor::TYPE_STRING, FieldDescriptor::TYPE_STRING},
        {"UserAchievement.DataEntry", FieldDescriptor::TYPE_STRING, FieldDescriptor::TYPE_INT32},
        {"UserAchievement.ClaimedEntry", FieldDescriptor::TYPE_STRING, FieldDescriptor::TYPE_INT64},
        {"AuthUserLoginResult.TutorialEntry", FieldDescriptor::TYPE_STRING, FieldDescriptor::TYPE_BOOL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        const Descriptor* d = Find(c.entry);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(d->field_count(), 2);
        EXPECT_EQ(d->field(0)->name(), "key");
        EXPECT_EQ(d->field(0)->number(), 1);
        EXPECT_EQ(d->field(0)->type(), c.key);
        EXPECT_EQ(d->field(1)->name(), "value");
        EXPECT_EQ(d->field(1)->number(), 2);
        EXPECT_EQ(d->field(1)->type(), c.value);
        // With this option set the runtime would treat the field as a map, where a later entry
        // replaces an earlier one with the same key.
        EXPECT_FALSE(d->options().map_entry());
        // The holder refers to the entry through exactly one repeated field.
        const Descriptor* holder = d->containing_type();
        int users = 0;
        for (int i = 0; i < holder->field_count(); ++i)
            if (holder->field(i)->message_type() == d) {
                ++users;
                EXPECT_TRUE(holder->field(i)->is_repeated());
            }
        EXPECT_EQ(users, 1);
    }
}

// Unusual spellings and capitals belong to the contract. Lookup is exact, so a "corrected" name in
// a .proto file fails here.
TEST(MessageCensus, NamesKeptLetterForLetter) {
    for (const char* m :
         {"CarSimapleInfo", "ChangeUserNickNameRespons", "GetusersProfileRes", "CSBattleActorChangeSKillDir"})
        EXPECT_NE(Find(m), nullptr) << m;

    struct Case {
        const char* message;
        const char* field;
        // Zero means that only the name is checked. It can serve as the marker because protobuf
        // field numbers start at 1.
        int number;
    };
    // Some pairs differ only in case: SkillActorSpawn has "LastRound" and SkillSummonRespawn has
    // "lastRound", both with number 8.
    const Case cases[] = {
        {"ProfileConfig", "ChangeNikeNameLimit", 6},
        {"UserProfile", "Unlockedbadges", 20},
        {"BattlePlayer", "skin", 11},
        {"BattleSkin", "skin", 1},
        {"BattlePlayer", "maxHp", 14},
        {"RoomInfo", "ai", 0},
        {"RoomInfo", "members", 0},
        {"SCRoomUpdate", "room", 0},
        {"TileInfo", "pos", 0},
        {"TileInfo", "ty", 0},
        {"TileInfo", "data", 0},
        {"ModifyUserAvatarReq", "avatar", 0},
        {"BattlePaint", "paint", 3},
        {"SkillActorSpawn", "LastRound", 8},
        {"SkillSummonRespawn", "lastRound", 8},
        {"MatchInviteFriendRequest", "Friend", 1},
        {"RoomInviteFriendRequest", "Friend", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.message) + "." + c.field);
        const Descriptor* d = Find(c.message);
        ASSERT_NE(d, nullptr);
        const FieldDescriptor* f = d->FindFieldByName(c.field);
        ASSERT_NE(f, nullptr);
        if (c.number != 0) EXPECT_EQ(f->number(), c.number);
    }
}

TEST(MessageCensus, SharedShapesStaySeparateMessages) {
    // Each row lists messages of identical shape. Rows of two are filled up with nullptr, which
    // ends the inner loop.
    const char* groups[][3] = {
        {"GdsInfo", "MapConfInfo", "RedeemerInfo"},
        {"SkillActorWarn", "SkillSummonWarning", nullptr},
        {"SkillSummonDismiss", "SkillSummonDestroy", nullptr},
        {"BattleGemRespawn", "BattleGemDrop", nullptr},
    };
    for (const auto& g : groups) {
        const Descriptor* first = Find(g[0]);
        ASSERT_NE(first, nullptr) << g[0];
        for (int i = 1; i < 3 && g[i]; ++i) {
            const Descriptor* other = Find(g[i]);
            ASSERT_NE(other, nullptr) << g[i];
            // Equal sizes must be established before field(k) is used on both sides. Fields are
            // paired by declaration order, so a reordering fails as well.
            ASSERT_EQ(other->field_count(), first->field_count()) << g[i];
            for (int k = 0; k < first->field_count(); ++k) {
                EXPECT_EQ(other->field(k)->name(), first->field(k)->name()) << g[i];
                EXPECT_EQ(other->field(k)->number(), first->field(k)->number()) << g[i];
                EXPECT_EQ(other->field(k)->type(), first->field(k)->type()) << g[i];
            }
        }
    }
    // These two are close but not equal: the second has one field more, and its number 9 is
    // OnReady.
    EXPECT_EQ(Find("BattleSkillActorStatus")->field_count(), 8);
    EXPECT_EQ(Find("BattleSummonActorStatus")->field_count(), 9);
    EXPECT_EQ(Find("BattleSummonActorStatus")->FindFieldByNumber(9)->name(), "OnReady");
}

} // namespace
