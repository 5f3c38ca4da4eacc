/*
 * Checks how KVConfTable turns a JSON text into a typed document, both through direct calls to
 * FromJsonText and through blobs handed to the metadata service. The direct tests cover exact key
 * names, zero defaults, number conversion and the warnings for values of the wrong type. The
 * delivery test follows one blob from Deliver through the OnRebuild listener to Conf. A later
 * delivery swaps in a new document instead of changing the one already held. Log lines pile up
 * within a test, so the loops clear them before each case.
 */
#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/content/TableBlobWriter.h"
#include "tests/game/data/GroupTestSupport.h"

namespace skarn::test {
namespace {

class KVConfTableTest : public GroupTest {};

// Conf gives a document even when nothing was delivered, so callers can read fields without
// waiting for the first blob: numbers are 0, flags false and strings empty.
TEST_F(KVConfTableTest, BeforeAnyDeliveryConfIsAZeroDocument) {
    const auto conf = KVConfTable::Conf();
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->battle_conf.start_animation_duration, 0.0f);
    EXPECT_EQ(conf->battle_conf.grass_vision, 0);
    EXPECT_FALSE(conf->battle_conf.unlimited_specials);
    EXPECT_EQ(conf->player_conf.player_default_name_format, "");
    EXPECT_EQ(conf->tank_conf.max_speed, 0.0f);
    EXPECT_EQ(conf->tutorial_conf.tutorial_duration_ending, 0.0f);
    EXPECT_EQ(conf->map_conf.cell_size, 0.0f);
    EXPECT_EQ(conf->camera_conf.camera_height_killer_view, 0.0f);
}

TEST_F(KVConfTableTest, EveryKeyIsReadByItsExactName) {
    const auto conf = KVConfTable::FromJsonText(KvconfText());
    ASSERT_NE(conf, nullptr);
    const auto doc = nlohmann::json::parse(KvconfText());
    // Counts the expansions of the key macro, so that an entry lost from the .def is noticed and
    // not merely left unchecked.
    int keys = 0;
    // Each key of the document written by the fixture comes back with its value.
#define SKARN_KV_SECTION_BEGIN(Class, member)                                                                \
    {                                                                                                        \
        const auto& sec = doc.at(#member);                                                                   \
        const Class& got = conf->member;
// Both sides are compared as JSON values. A float member is widened to double first, so the
// fixture's numbers must survive the trip through float: 2.5 would, 9.8 would not.
#define SKARN_KV_KEY(Class, key, ktype)                                                                      \
    ++keys;                                                                                                  \
    EXPECT_TRUE(nlohmann::json(got.key) == sec.at(#key)) << #key;
#define SKARN_KV_SECTION_END(Class, member) }
#include "game/data/kvconf_keys.def"
#undef SKARN_KV_SECTION_BEGIN
#undef SKARN_KV_KEY
#undef SKARN_KV_SECTION_END
    // The sizes below count keys in the JSON itself, whereas this counts entries of the .def. A
    // key added to battle_conf in the text alone would pass every comparison above but break the
    // 48.
    EXPECT_EQ(keys, 89);
    EXPECT_EQ(doc.at("battle_conf").size(), 48u);
    EXPECT_EQ(doc.at("tutorial_conf").size(), 30u);
    // Keys are matched letter for letter, so these spellings are pinned as they stand; changing
    // one side alone would make the field read as zero.
    EXPECT_TRUE(doc.at("battle_conf").contains("car_destory_animation_duration"));
    EXPECT_TRUE(doc.at("battle_conf").contains("football_ground_fricition"));
    EXPECT_TRUE(th.Lines(eng::LogKind::Warning).empty());
}

TEST_F(KVConfTableTest, AbsentKeysAreZeroAndWrongTypesWarn) {
    struct Case {
        const char* text;
        std::function<void(const KVConfTable&)> check;
        std::vector<std::string> warnings;
    };
    // Missing, unknown or differently cased names read as zero without a warning. A wrong type
    // reads as zero or empty and warns, with no conversion between kinds: 1 is not a flag and true
    // is not a number. Integer fields truncate toward zero, so 2.9 gives 2 and -2.9 gives -2, both
    // with a warning, while 4.0 is whole and passes silently. 1e12 is out of range and gives 0. A
    // section that is not an object is dropped alone: camera_conf is still read.
    const Case cases[] = {
        {R"({"battle_conf":{"start_animation_duration":2.5}})",
         [](const KVConfTable& c) {
             EXPECT_EQ(c.battle_conf.start_animation_duration, 2.5f);
             EXPECT_EQ(c.battle_conf.start_countdown_duration, 0.0f);
             EXPECT_EQ(c.battle_conf.grass_hidden_duration, 0.0f);
             EXPECT_EQ(c.battle_conf.point_by_kill, 0);
         },
         {}},
        {R"({"Battle_conf":{"start_animation_duration":2.5},"other":1,"map_conf":{"Cell_size":3}})",
         [](const KVConfTable& c) {
             EXPECT_EQ(c.battle_conf.start_animation_duration, 0.0f);
             EXPECT_EQ(c.map_conf.cell_size, 0.0f);
         },
         {}},
        {R"({"battle_conf":{"grass_vision":"3","unlimited_specials":1,"football_radius":true,
             "car_respwan_buff_state":5,"point_by_kill":2.9,"point_by_goal":-2.9,"point_by_gem":4.0,
             "point_by_paint":1e12}})",
         [](const KVConfTable& c) {
             EXPECT_EQ(c.battle_conf.grass_vision, 0);
             EXPECT_FALSE(c.battle_conf.unlimited_specials);
             EXPECT_EQ(c.battle_conf.football_radius, 0.0f);
             EXPECT_EQ(c.battle_conf.car_respwan_buff_state, "");
             EXPECT_EQ(c.battle_conf.point_by_kill, 2);
             EXPECT_EQ(c.battle_conf.point_by_goal, -2);
             EXPECT_EQ(c.battle_conf.point_by_gem, 4);
             EXPECT_EQ(c.battle_conf.point_by_paint, 0);
         },
         {"kvconf type mismatch:battle_conf.grass_vision",
          "kvconf type mismatch:battle_conf.unlimited_specials",
          "kvconf type mismatch:battle_conf.football_radius",
          "kvconf type mismatch:battle_conf.car_respwan_buff_state",
          "kvconf type mismatch:battle_conf.point_by_kill", "kvconf type mismatch:battle_conf.point_by_goal",
          "kvconf type mismatch:battle_conf.point_by_paint"}},
        {R"({"tank_conf":[1,2],"camera_conf":{"camera_height_regular_view":9}})",
         [](const KVConfTable& c) {
             EXPECT_EQ(c.tank_conf.max_hp, 0.0f);
             EXPECT_EQ(c.camera_conf.camera_height_regular_view, 9.0f);
         },
         {"kvconf type mismatch:tank_conf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        th.ClearLines();
        const auto conf = KVConfTable::FromJsonText(c.text);
        ASSERT_NE(conf, nullptr);
        c.check(*conf);
        auto got = Messages(eng::LogKind::Warning);
        auto want = c.warnings;
        // Sorting both sides leaves the order in which fields are read out of the test, while a
        // repeated or extra warning still fails it.
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
}

TEST_F(KVConfTableTest, ADeliveryReplacesTheWholeDocumentAndABadOneKeepsIt) {
    KVConfTable::Init(300);
    std::vector<float> seen;
    // Added before the first delivery, so seen holds one radius per rebuild, in order.
    KVConfTable::OnRebuild().Add(
        [&](const KVConfTable& c) { seen.push_back(c.battle_conf.football_radius); });

    Deliver("kvconf", R"({"battle_conf":{"football_radius":1.5,"football_gravity":9.8}})");
    // Held across the next delivery to show that readers keep a consistent document while the
    // table moves on.
    const auto first = KVConfTable::Conf();
    EXPECT_EQ(first->battle_conf.football_gravity, 9.8f);
    Deliver("kvconf", R"({"battle_conf":{"football_radius":2.5}})");
    EXPECT_EQ(KVConfTable::Conf()->battle_conf.football_radius, 2.5f);
    EXPECT_EQ(KVConfTable::Conf()->battle_conf.football_gravity, 0.0f)
        << "nothing is merged from the old one";
    EXPECT_EQ(first->battle_conf.football_gravity, 9.8f) << "a held document stays as it was";
    EXPECT_EQ(seen, (std::vector<float>{1.5f, 2.5f}));

    // The root has to be an object: null, an array and a string are well-formed JSON but fail just
    // like the cut-off text. Each logs one failure and leaves the radius at 2.5 from the last good
    // delivery.
    for (const char* bad : {"null", "{\"battle_conf\":", "[1,2]", "\"text\""}) {
        SCOPED_TRACE(bad);
        th.ClearLines();
        Deliver("kvconf", bad);
        EXPECT_EQ(Count("deserialize kvconf failed"), 1);
        EXPECT_EQ(KVConfTable::Conf()->battle_conf.football_radius, 2.5f);
    }
    EXPECT_EQ(seen.size(), 2u) << "a document that does not read raises nothing";
}

} // namespace
} // namespace skarn::test
