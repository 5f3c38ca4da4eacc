/*
 * Turns the calls made on two sinks into text lines, so that a test can compare the whole sequence
 * at once. Both doubles write to a journal that the test passes in; given the same vector, they
 * also record the order of calls between them. Each is a controller with a fixed ID as well as a
 * sink, so it can stand in the manager under that ID.
 */
#pragma once
// Recording stand-ins for the economy and inventory controllers the user controller feeds: each call becomes
// one journal line.
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/social/user/UserSeams.h"
#include "protocol/item_store.pb.h"

namespace skarn::test {

struct FakeEconomy : orn::Controller, ILevelUpSink {
    explicit FakeEconomy(std::vector<std::string>* j) : journal(j) {}
    std::string ID() const override { return "EconomyController"; }
    void OnUserLevelUp(const ProtoLevelUpList& ups) override {
        for (const auto& u : ups)
            journal->push_back("levelup " + std::to_string(u.level()));
    }
    // Not owned: the vector must outlive this controller.
    std::vector<std::string>* journal;
};

struct FakeInventory : orn::Controller, IInventorySink {
    explicit FakeInventory(std::vector<std::string>* j) : journal(j) {}
    std::string ID() const override { return "InventoryController"; }
    // The count comes first, then a line for each spend result. A trade that spent nothing shows
    // only in the count.
    void OnRedeemerUpdate(const ProtoTradeList& trades) override {
        journal->push_back("trades " + std::to_string(trades.size()));
        for (const auto& t : trades)
            for (const auto& r : t.spendresult())
                journal->push_back("spent " + r.id() + "=" + std::to_string(r.quantity()));
    }
    // The whole list makes a single line, so an empty list still leaves the bare word "inventory".
    void UpdateInventory(const RedeemerDataList& list) override {
        std::string line = "inventory";
        for (const auto& r : list)
            line += " " + r->ID + "=" + std::to_string(r->Quantity);
        journal->push_back(line);
    }
    std::vector<std::string>* journal;
};

} // namespace skarn::test
