/*
 * Gives table tests a clean start and simple questions to ask of the log. The fixture resets the
 * static tables before and after each test, and the counting and searching helpers all work on the
 * message list taken from the host's captured lines.
 */
#pragma once
// Shared fixture of the data-table tests: a test host capturing log lines, and every table, group and cache
// back at its start state around each test.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/log/Logger.h"
#include "game/data/GDSHelper.h"
#include "game/data/KVConfTable.h"
#include "game/data/TableGroups.h"
#include "game/data/Tables.h"
#include "platform/engine/testing/TestHost.h"

namespace skarn::test {

inline void ResetAllDataForTest() {
// The schema list is included with macros that turn each table's opening into a reset call and its
// columns and end into nothing, so a table added to the list is reset without a change here. The
// macros are undefined afterwards so that other code can define them differently.
#define SKARN_TABLE_BEGIN(table, group) table::ResetForTest();
#define SKARN_COLUMN(table, column, ftype)
#define SKARN_TABLE_END(table)
#include "game/data/table_schemas.def"
#undef SKARN_TABLE_BEGIN
#undef SKARN_COLUMN
#undef SKARN_TABLE_END
    GdsTable::ResetForTest();
    MapConfTable::ResetForTest();
    RedeemerTable::ResetForTest();
    KVConfTable::ResetForTest();
    GDSHelper::ResetForTest();
    SetGroupMetadataService(nullptr);
}

// The span only views the string's bytes, so the string must outlive every use of it.
inline std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lowest level used here lets plain messages through, which the counting helpers rely
        // on.
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        ResetAllDataForTest();
    }
    void TearDown() override { ResetAllDataForTest(); }

    // Logged texts without their level prefix, optionally of one kind.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (const auto& l : th.Lines()) {
            const auto nl = l.text.find('\n');
            // Everything up to the first line break is the prefix: "x\nabc" becomes "abc". A text
            // without a break is kept whole.
            out.push_back(nl == std::string::npos ? l.text : l.text.substr(nl + 1));
        }
        return out;
    }
    std::vector<std::string> Messages(eng::LogKind kind) const {
        std::vector<std::string> out;
        for (const auto& l : th.Lines()) {
            if (l.kind != kind) continue;
            const auto nl = l.text.find('\n');
            out.push_back(nl == std::string::npos ? l.text : l.text.substr(nl + 1));
        }
        return out;
    }
    int Count(std::string_view exact) const {
        int n = 0;
        for (const auto& m : Messages())
            n += m == exact;
        return n;
    }
    int CountContaining(std::string_view part) const {
        int n = 0;
        for (const auto& m : Messages())
            n += m.find(part) != std::string::npos;
        return n;
    }
    // Index of the first message equal to `exact`, or -1.
    int IndexOf(std::string_view exact) const {
        const auto all = Messages();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i] == exact) return static_cast<int>(i);
        }
        return -1;
    }

    // As a member, the host exists before SetUp and until after TearDown, so both resets run while
    // it is alive.
    eng::TestHost th;
};

} // namespace skarn::test
