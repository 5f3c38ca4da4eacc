/*
 * Gives the economy tests a started application with known tables, short builders for table cells
 * and records, and recorders for events and log messages. EconomyTest starts the application and
 * then fills the tables; its destructor destroys the application before it resets them. The tables
 * are global to the process, so that reset also undoes rows a single test has loaded.
 * InventoryEvents stands apart from the fixture: a test creates it on a bus and reads back what
 * was raised there.
 */
#pragma once
// Fixture of the economy tests: a started application, the `redeemers` rows of every type the tests use and
// level rows 1 at 0, 2 at 100 and 3 at 250; log lines captured by the test host.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/economy/UserInventoryModel.h"
#include "server/content/TableBlobWriter.h"
#include "tests/framework/core/support/CoreFixture.h"

namespace skarn::test {

// The variant alternative is chosen by index, 3 for text and 1 for int32, so no implicit
// conversion can pick another cell type.
inline TableValue Str(const std::string& s) {
    return TableValue(std::in_place_index<3>, s);
}
inline TableValue Num(std::int32_t v) {
    return TableValue(std::in_place_index<1>, v);
}

// ASSERT needs a function that returns void, which is why the fixtures' constructors call this
// helper instead of holding the checks themselves.
inline void FillEconomyTables() {
    using W = TableBlobWriter;
    W r = W::fromSchema("redeemers");
    const std::pair<const char*, const char*> rows[] = {{"resource_gold", "resource"},
                                                        {"resource_diamond", "resource"},
                                                        {"resource_xp", "resource"},
                                                        {"resource_rb_point", "resource"},
                                                        {"resource_trophy", "resource"},
                                                        {"tank_t1", "tank"},
                                                        {"tank_t2", "tank"},
                                                        {"tank_t1_bp", "tank_blueprint"},
                                                        {"box_1", "box"}};
    for (const auto& [id, type] : rows)
        r.row({{"id", Str(id)}, {"type", Str(type)}});
    const std::string rb = r.bytes();
    ASSERT_EQ(redeemers::Reset(std::string_view(rb)), 0);
    W l = W::fromSchema("player_level_up");
    // These starts give level 1 a span of 100 and level 2 a span of 150; level 3 is open-ended.
    const std::int32_t starts[] = {0, 100, 250};
    for (int n = 1; n <= 3; ++n)
        l.row({{"id", Str("player_level_" + std::to_string(n))},
               {"level", Num(n)},
               {"total_exp", Num(starts[n - 1])}});
    const std::string lb = l.bytes();
    ASSERT_EQ(player_level_up::Reset(std::string_view(lb)), 0);
}

// The quantity may be negative, because AddRedeemerManually takes it as a delta.
inline RedeemerDataPtr R(const std::string& id, std::int32_t q) {
    return std::make_shared<RedeemerData>(id, q);
}

// Inventory events of the types the tests use, in order, each with the ids and quantities of its body.
class InventoryEvents {
public:
    static constexpr const char* TYPES[] = {"resource", "tank", "tank_blueprint", "box"};
    // The bus holds `this`, so the recorder must stay at its address and be destroyed before the
    // bus.
    explicit InventoryEvents(orn::EventMgr& bus) : bus_(bus) {
        for (const char* t : TYPES)
            bus_.RegisterHandler(orn::GameGeneralEvents::RedeemerDictChanged(t),
                                 orn::EventMgr::EventHandler(this, &InventoryEvents::On));
    }
    ~InventoryEvents() {
        for (const char* t : TYPES)
            bus_.UnRegisterHandler(orn::GameGeneralEvents::RedeemerDictChanged(t),
                                   orn::EventMgr::EventHandler(this, &InventoryEvents::On));
    }
    void On(const orn::Event& e) {
        const auto* g = dynamic_cast<const orn::GeneralEvent*>(&e);
        const auto* body = g ? std::any_cast<RedeemerChangeBody>(&g->body) : nullptr;
        // The text starts with the type that follows the prefix, giving for example "resource:
        // resource_gold=700".
        std::string text =
            e.Name().substr(std::string("GameGeneralEvents.REDEEMER_DICT_CHANGED_TYPE_FORMAT_").size());
        text += ":";
        if (body == nullptr) {
            // Such an event adds to `seen` but not to `bodies`, so after it the two lists no
            // longer share indexes.
            text += "<no body>";
        } else {
            for (const auto& r : *body)
                text += " " + r->ID + "=" + std::to_string(r->Quantity);
            // Copies the list but shares the records: a quantity changed later shows here, while
            // the text keeps the value from the time of the event.
            bodies.push_back(*body);
        }
        seen.push_back(text);
        // Runs after recording, so events raised from inside the hook land behind the one that
        // caused them.
        if (onEvent) onEvent(e);
    }
    std::vector<std::string> seen;
    std::vector<RedeemerChangeBody> bodies;
    std::function<void(const orn::Event&)> onEvent;

private:
    orn::EventMgr& bus_;
};

class EconomyTest : public orn::testing::CoreFixture {
protected:
    EconomyTest() {
        orn::Logger::SetLevel(orn::Logger::LogLevel::Msg);
        orn::App::Start(orn::App::AppConfig{});
        FillEconomyTables();
    }
    ~EconomyTest() override {
        orn::App::Destroy();
        redeemers::ResetForTest();
        player_level_up::ResetForTest();
    }
    orn::GameMgr& gm() { return orn::App::GameMgr(); }

    std::vector<std::string> Messages() {
        std::vector<std::string> out;
        for (const auto& l : th().Lines()) {
            // A captured line may carry a header up to its first newline. Only that part is cut,
            // so a message of several lines keeps its own newlines.
            const auto nl = l.text.find('\n');
            out.push_back(nl == std::string::npos ? l.text : l.text.substr(nl + 1));
        }
        return out;
    }
    // Compares whole messages, so "user levelup:2" does not count "user levelup:20".
    int Count(std::string_view exact) {
        int n = 0;
        for (const auto& m : Messages())
            n += m == exact;
        return n;
    }
    int CountContaining(std::string_view part) {
        int n = 0;
        for (const auto& m : Messages())
            n += m.find(part) != std::string::npos;
        return n;
    }
    // The messages that contain any of `parts`, in order.
    std::vector<std::string> Filtered(std::initializer_list<std::string_view> parts) {
        std::vector<std::string> out;
        for (const auto& m : Messages())
            for (std::string_view p : parts)
                if (m.find(p) != std::string::npos) {
                    out.push_back(m);
                    // A message that matches several parts is listed once.
                    break;
                }
        return out;
    }
};

} // namespace skarn::test
