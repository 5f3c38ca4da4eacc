#pragma once
// The red-dot counters: a graph of named nodes whose shown value is their own value plus the shown values
// of their children (a node reachable along two paths counts twice).
// - Main thread only. Nodes live as long as the model.
// - Links never form a cycle: SetParent refuses a parent that is the child or one of its descendants,
//   with the error "notification link would form a cycle:<child>, <parent>".
// - Totals are kept up to date on every set and link (64-bit, exact) and read in O(1), clamped to the
//   int32 range.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/app/Modules.h"
#include "game/services/StringHash.h"

namespace skarn {

class NotificationModel : public orn::Model {
public:
    struct Node {
        std::string id;
        std::int32_t value = 0;
        std::vector<Node*> parents;  // in linking order
        std::vector<Node*> children; // in linking order, each once
        std::int64_t total = 0;      // own value plus the children's totals

        std::int32_t GetTotalValue() const;
        // Ancestor ids depth-first, parents in order, repeats kept.
        void GetParentRecursively(std::vector<std::string>& out) const;
        bool IsAncestorOf(const Node& other) const;
    };

    std::string ID() const override { return "NotificationModel"; }

    void SetNotificationCount(std::string_view id, std::int32_t value);
    // False when refused (an empty id or a cycle).
    bool SetParent(std::string_view id, std::string_view parentID);
    std::int32_t GetNotificationCount(std::string_view id) const;
    std::vector<std::string> GetParentsRecursively(std::string_view id) const;
    const Node* Find(std::string_view id) const;

private:
    Node& Ensure(std::string_view id);
    // Adds `delta` to the totals of `from` and every ancestor, once per path.
    static void Propagate(Node& from, std::int64_t delta);

    // Nodes are never removed: an index of open slots (a power of two, at most half full, probed in turn)
    // finds one by its id's hash without the division a prime bucket count takes.
    struct Slot {
        std::size_t hash = 0;
        Node* node = nullptr;
    };
    std::size_t SlotOf(std::string_view id, std::size_t hash) const;
    void Grow();

    std::vector<std::unique_ptr<Node>> nodes_;
    std::vector<Slot> slots_;
};

} // namespace skarn
