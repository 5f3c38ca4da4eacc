/*
 * Pins the message opcode tables: how many opcodes each group holds, which numbers they may use,
 * and how names and values map to each other. Named opcodes and connection opcodes sit in two
 * tables with separate lookups, and no value may occur in both. The census sorts entries by range,
 * so a new opcode needs its group's count and the totals changed together.
 */
#include "framework/net/codes/Opcode.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Both ends are included.
bool In(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return v >= lo && v <= hi;
}

TEST(Opcode, CensusByKindAndDirection) {
    int stageUp = 0, stageDown = 0, push = 0, chat = 0, aiDebug = 0, other = 0;
    std::set<std::int32_t> values;
    std::set<std::string> names;
    for (const auto& e : orn::kOpcodeNames) {
        values.insert(e.value);
        names.insert(std::string(e.name));
        // In these two ranges client messages are even and server messages odd, as in
        // CS_MATCH_LOGIN 10200 and SC_MATCH_LOGIN 10201.
        const bool stage = In(e.value, 10200, 10404) || In(e.value, 11000, 11133);
        if (stage) {
            // Direction is in the name and in the parity; both must agree.
            const bool up = e.name.starts_with("CS_");
            EXPECT_TRUE(up || e.name.starts_with("SC_")) << e.name;
            EXPECT_EQ(e.value % 2 == 0, up) << e.name;
            ++(up ? stageUp : stageDown);
        } else if (In(e.value, 1001, 1041) || In(e.value, 20000, 20200)) {
            ++push;
        } else if (In(e.value, 2000, 2003)) {
            ++chat;
        } else if (In(e.value, -109, -104)) {
            ++aiDebug;
        } else {
            // Must stay 0: an opcode outside the known ranges lands here and fails the check
            // below.
            ++other;
        }
    }
    EXPECT_EQ(std::size(orn::kOpcodeNames), 55u);
    EXPECT_EQ(values.size(), 55u);
    EXPECT_EQ(names.size(), 55u);
    // The groups add up to the whole table: 11 + 19 + 16 + 4 + 5 = 55.
    EXPECT_EQ(stageUp, 11);
    EXPECT_EQ(stageDown, 19);
    EXPECT_EQ(push, 16);
    EXPECT_EQ(chat, 4);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(aiDebug, 5);
    std::set<std::int32_t> ai;
    for (const auto& e : orn::kOpcodeNames)
        if (e.value < 0) ai.insert(e.value);
    // The range test above would also accept -106, so the exact set is compared to keep that
    // number out.
    EXPECT_EQ(ai, (std::set<std::int32_t>{-104, -105, -107, -108, -109}));
}

TEST(Opcode, ConnOpcodesAreDistinctFromNamedOnes) {
    const std::set<std::int32_t> expected = {-1, -2, -10, -11, -101, -102, -103};
    std::set<std::int32_t> conn;
    for (const auto& e : orn::kConnOpcodeNames)
        conn.insert(e.value);
    EXPECT_EQ(conn, expected);
    EXPECT_EQ(std::size(orn::kConnOpcodeNames), 7u);

    std::set<std::int32_t> all = conn;
    for (const auto& e : orn::kOpcodeNames)
        all.insert(e.value);
    // 55 named and 7 connection opcodes make 62 only if the tables share no value; each shared one
    // would lower the size by one.
    EXPECT_EQ(all.size(), 62u);
}

TEST(Opcode, ConstantsMatchTheirTableEntries) {
    struct Case {
        std::int32_t constant;
        const char* name;
        std::int32_t value;
    };
    const Case cases[] = {
        {orn::Opcode::CS_MATCH_LOGIN, "CS_MATCH_LOGIN", 10200},
        {orn::Opcode::SC_MATCH_LOGIN, "SC_MATCH_LOGIN", 10201},
        {orn::Opcode::CS_ACTOR_FETCH_INFO, "CS_ACTOR_FETCH_INFO", 11084},
        {orn::Opcode::SC_SERVER_UPDATE, "SC_SERVER_UPDATE", 11133},
        {orn::Opcode::SCPushMatchActivate, "SCPushMatchActivate", 1001},
        {orn::Opcode::SCRedeemerUpdate, "SCRedeemerUpdate", 1031},
        {orn::Opcode::SC_USER_OFFERS, "SC_USER_OFFERS", 20200},
        {orn::Opcode::CS_CHAT_TO_USER, "CS_CHAT_TO_USER", 2002},
        {orn::Opcode::SCM_MAP_BTREE_STATUS, "SCM_MAP_BTREE_STATUS", -107},
        {orn::ConnOpcode::Ping, "Ping", -1},
        {orn::ConnOpcode::RoundTrip, "RoundTrip", -11},
        {orn::ConnOpcode::ChatNewMessages, "ChatNewMessages", -103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.constant, c.value);
        // Selects the table by value: -1 to -103 belong to the connection opcodes.
        // SCM_MAP_BTREE_STATUS at -107 is negative as well but lives in the named table.
        if (c.value >= -103 && c.value <= -1) {
            EXPECT_EQ(orn::ConnOpcodeName(c.value), c.name);
            EXPECT_EQ(orn::ConnOpcodeValue(c.name), c.value);
        } else {
            EXPECT_EQ(orn::OpcodeName(c.value), c.name);
            EXPECT_EQ(orn::OpcodeValue(c.name), c.value);
        }
    }
}

TEST(Opcode, LookupMissesGiveNothing) {
    EXPECT_EQ(orn::OpcodeName(-101), ""); // travels as a value only
    EXPECT_EQ(orn::OpcodeName(0), "");
    // Lies inside a stage range but has no entry, so being in range is not enough to get a name.
    EXPECT_EQ(orn::OpcodeName(10202), "");
    // One below the last connection opcode, -103; this value belongs to the named table.
    EXPECT_EQ(orn::ConnOpcodeName(-104), "");
    EXPECT_FALSE(orn::OpcodeValue("sc_server_update").has_value()); // names are exact
    EXPECT_FALSE(orn::OpcodeValue("").has_value());
    EXPECT_FALSE(orn::ConnOpcodeValue("Opcode").has_value());
    // Compiles only while the lookup can run at compile time, so this also keeps OpcodeName
    // constexpr.
    static_assert(orn::OpcodeName(11133) == "SC_SERVER_UPDATE");
}

} // namespace
