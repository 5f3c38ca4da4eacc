/*
 * Keeps a running total in each node by pushing differences up the parent links, so that a read is
 * a single lookup. Ensure creates a node on first mention; nodes_ owns it, while slots_, parents
 * and children hold plain pointers that stay valid when nodes_ grows, as only the owning pointers
 * move. The upward recursions end because SetParent refuses cycles.
 */
#include "game/services/NotificationModel.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "framework/core/log/Logger.h"

namespace skarn {

namespace {

// A sum overflows only when both operands have the same sign, so the sign of `b` tells which limit
// to return.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_add_overflow(a, b, &r))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return r;
}

} // namespace

// Only the shown value is clamped: a total of 3,000,000,000 reads as 2,147,483,647, yet later
// differences still apply to the full total.
std::int32_t NotificationModel::Node::GetTotalValue() const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// With parents B and C that both have parent D, the result is B, D, C, D, so listeners of D are
// told twice.
void NotificationModel::Node::GetParentRecursively(std::vector<std::string>& out) const {
    for (const Node* p : parents) {
        out.push_back(p->id);
        p->GetParentRecursively(out);
    }
}

bool NotificationModel::Node::IsAncestorOf(const Node& other) const {
    // The search starts at the children, so a node is not its own ancestor. `seen` keeps shared
    // descendants from being expanded again.
    std::vector<const Node*> todo(children.begin(), children.end());
    std::unordered_set<const Node*> seen;
    while (!todo.empty()) {
        const Node* n = todo.back();
        todo.pop_back();
        if (n == &other) return true;
        if (!seen.insert(n).second) continue;
        todo.insert(todo.end(), n->children.begin(), n->children.end());
    }
    return false;
}

// Returns the slot holding the id, or the free slot where it belongs. The table must be non-empty
// and have a free slot, or the probing would not end. With 16 slots, hash 35 starts at slot 3, and
// slot 15 is followed by 0.
std::size_t NotificationModel::SlotOf(std::string_view id, std::size_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].node != nullptr && (slots_[i].hash != hash || slots_[i].node->id != id))
        i = (i + 1) & mask;
    return i;
}

void NotificationModel::Grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    // A new size means a new mask, so each node is placed again, using its stored hash.
    for (const Slot& s : old)
        if (s.node != nullptr) slots_[SlotOf(s.node->id, s.hash)] = s;
}

NotificationModel::Node& NotificationModel::Ensure(std::string_view id) {
    const std::size_t hash = StringHash{}(id);
    if (!slots_.empty()) {
        if (Node* n = slots_[SlotOf(id, hash)].node) return *n;
    }
    // Counts the node about to be added: with 16 slots the eighth still fits, the ninth doubles
    // the table. Growing moves the slots, so the position is computed again below.
    if ((nodes_.size() + 1) * 2 > slots_.size()) Grow();
    auto node = std::make_unique<Node>();
    node->id = std::string(id);
    slots_[SlotOf(id, hash)] = {hash, node.get()};
    nodes_.push_back(std::move(node));
    return *nodes_.back();
}

const NotificationModel::Node* NotificationModel::Find(std::string_view id) const {
    if (slots_.empty()) return nullptr;
    return slots_[SlotOf(id, StringHash{}(id))].node;
}

void NotificationModel::Propagate(Node& from, std::int64_t delta) {
    if (delta == 0) return;
    from.total = SaturatingAdd(from.total, delta);
    for (Node* p : from.parents)
        Propagate(*p, delta);
}

void NotificationModel::SetNotificationCount(std::string_view id, std::int32_t value) {
    if (id.empty()) return;
    Node& n = Ensure(id);
    // Widened first, because the difference of two int32 values can reach 4,294,967,295.
    const std::int64_t delta = static_cast<std::int64_t>(value) - n.value;
    n.value = value;
    Propagate(n, delta);
}

bool NotificationModel::SetParent(std::string_view id, std::string_view parentID) {
    if (id.empty() || parentID.empty()) return false;
    // Find instead of Ensure, so a refused link leaves no new nodes behind.
    const Node* child = Find(id);
    const Node* parent = Find(parentID);
    if (id == parentID || (child != nullptr && parent != nullptr && child->IsAncestorOf(*parent))) {
        orn::Logger::LogError("notification link would form a cycle:{0}, {1}", id, parentID);
        return false;
    }
    Node& c = Ensure(id);
    Node& p = Ensure(parentID);
    // Returning here keeps the child's total from being added to the parent a second time.
    if (std::find(p.children.begin(), p.children.end(), &c) != p.children.end()) return true;
    p.children.push_back(&c);
    c.parents.push_back(&p);
    // The parent takes over the whole total the child has so far; later changes arrive as
    // differences.
    Propagate(p, c.total);
    return true;
}

std::int32_t NotificationModel::GetNotificationCount(std::string_view id) const {
    if (id.empty()) {
        orn::Logger::LogWarning("Notification id is empty. return 0 by default.");
        return 0;
    }
    const Node* n = Find(id);
    return n == nullptr ? 0 : n->GetTotalValue();
}

std::vector<std::string> NotificationModel::GetParentsRecursively(std::string_view id) const {
    std::vector<std::string> out;
    if (const Node* n = id.empty() ? nullptr : Find(id)) n->GetParentRecursively(out);
    return out;
}

} // namespace skarn
