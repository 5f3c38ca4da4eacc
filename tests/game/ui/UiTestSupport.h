/*
 * Gives screen tests a running GUI with controlled data, and helpers that step frames until a
 * screen reaches a state. The UiTest constructor prepares the layers, then points the global
 * localiser hook at its own member and loads the reward table; the destructor takes both back, so
 * the next test starts without them. The holdings and flight fakes join the game manager only when
 * a test first calls holdings() or flight(), so other tests run without them.
 */
#pragma once
// Fixture of the shared-screen tests: the GUI fixture with the game's three layers, a small redeemers
// table, a fake localiser, and recording fakes of the seams registered on demand.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/Modules.h"
#include "framework/net/NetHooks.h"
#include "game/data/RedeemerData.h"
#include "game/data/Tables.h"
#include "game/ui/UiSeams.h"
#include "server/content/TableBlobWriter.h"
#include "tests/support/ui/GuiFixture.h"

namespace skarn::test {

using FS = orn::GUIFrame::FrameState;

// Texts are "T:<id>"; the not-enough format shows "short {0}".
class FakeLocaliser : public orn::ILocaliser {
public:
    std::string GetCurLanguage() override { return "en"; }
    std::string GetLocString(std::string_view id) override {
        if (id == "ID_COMMON_PRICE_BUTTON_REDEEMER_NOT_ENOUGH_FORMAT") return "short {0}";
        return "T:" + std::string(id);
    }
};

class FakeHoldings : public orn::Model, public IRedeemerHoldings {
public:
    std::string ID() const override { return "UserInventoryModel"; }
    // Distinguishes an unknown reward, which gives nullopt, from one held in quantity 0. The key
    // is type then id, such as "resource" with "resource_gold".
    std::optional<std::int64_t> HeldQuantity(const std::string& type, const std::string& id) const override {
        auto it = held.find({type, id});
        if (it == held.end()) return std::nullopt;
        return it->second;
    }
    std::map<std::pair<std::string, std::string>, std::int64_t> held;
};

struct Flight {
    std::string id;
    eng::Vector3 point;
    std::function<void()> done;
};

class FakeFlight : public orn::Controller, public IRedeemerFlight {
public:
    std::string ID() const override { return "SequenceImageController"; }
    // Stores the completion callback without running it, so a test decides when the flight ends by
    // calling done.
    void PlayRedeemerSeqAnim(const RedeemerData& r, eng::Vector3 p, std::function<void()> done) override {
        flights.push_back({r.ID, p, std::move(done)});
    }
    std::vector<Flight> flights;
};

class UiTest : public orn::testing::GuiFixture {
protected:
    UiTest() {
        auto layer = [](const char* name, int order, bool stack, bool multi) {
            orn::GUIFrameLayer l;
            l.SetName(name);
            l.Order = order;
            l.StackControl = stack;
            l.AllowMulti = multi;
            l.Mode = orn::GUIRenderMode::ScreenSpaceCamera;
            l.TopMode = orn::GUIRenderMode::ScreenSpaceCamera;
            return l;
        };
        // The booleans are stack control, then multiples: popup and dialog take the first,
        // foreground the second.
        Prepare(MakeConfig({layer("ui_popup", 10, true, false), layer("ui_dialog", 11, true, false),
                            layer("ui_foreground", 12, false, true)}));
        orn::NetHooks::SetLocaliser(&loc);
        FillRedeemers();
    }
    ~UiTest() override {
        // The hook was given the address of loc, so it is cleared here, before that member is
        // destroyed.
        orn::NetHooks::SetLocaliser(nullptr);
        redeemers::ResetForTest();
    }

    static skarn::TableValue Str(const std::string& s) {
        // Chooses the alternative by position, so this must change with any reordering of
        // TableValue's types.
        return skarn::TableValue(std::in_place_index<3>, s);
    }
    static void FillRedeemers() {
        using W = TableBlobWriter;
        auto row = [](const char* id, const char* type, const char* small, const char* large,
                      const char* title) {
            return W::Row{{"id", Str(id)},
                          {"type", Str(type)},
                          {"icon_small", Str(small)},
                          {"icon_large", Str(large)},
                          {"title", Str(title)}};
        };
        // Rows are encoded to bytes and handed to Reset, so the test table goes through the blob
        // format. bp_t1 is the one row whose type is not resource.
        const std::string blob = W::fromSchema("redeemers")
                                     .row(row("resource_gold", "resource", "gold_s", "gold_l", "Gold"))
                                     .row(row("resource_diamond", "resource", "dia_s", "dia_l", "Diamond"))
                                     .row(row("resource_xp", "resource", "xp_s", "xp_l", "XP"))
                                     .row(row("bp_t1", "tank_blueprint", "bp_s", "bp_l", "Blueprint"))
                                     .bytes();
        redeemers::Reset(std::string_view(blob));
    }

    orn::GameMgr& gm() { return orn::App::GameMgr(); }
    FakeHoldings& holdings() {
        // Ownership moves to the manager, and the raw pointer kept here makes later calls return
        // the same fake; it is valid only while the manager keeps the model.
        if (!holdings_) holdings_ = gm().AddModel(std::make_unique<FakeHoldings>());
        return *holdings_;
    }
    FakeFlight& flight() {
        if (!flight_) flight_ = gm().AddController(std::make_unique<FakeFlight>());
        return *flight_;
    }

    orn::GUIFrame* Frame(const std::string& id) { return fm().GetFrame(id); }
    // A frame that does not exist counts as Closed, so StepTo with Closed also succeeds once the
    // frame has been removed.
    FS StateOf(const std::string& id) {
        orn::GUIFrame* f = Frame(id);
        return f ? f->State() : FS::Closed;
    }
    bool StepTo(const std::string& id, FS s, int frames = 30) {
        return th().StepUntil([&] { return StateOf(id) == s; }, frames);
    }
    eng::SceneObject* Root(const std::string& id) {
        orn::GUIFrame* f = Frame(id);
        return f ? f->Root() : nullptr;
    }
    bool Warned(const std::string& line) const {
        // The whole line must match, not a part of it.
        for (const auto& w : Warnings())
            if (w == line) return true;
        return false;
    }

    static RedeemerDataPtr R(const std::string& id, int q) { return std::make_shared<RedeemerData>(id, q); }

    FakeLocaliser loc;

private:
    FakeHoldings* holdings_ = nullptr;
    FakeFlight* flight_ = nullptr;
};

} // namespace skarn::test
