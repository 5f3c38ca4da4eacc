#include "framework/core/app/DeferredFree.h"

#include <algorithm>

namespace orn {

namespace detail {
constinit AppCalls gAppCalls;
void FlushDeferred() { DeferredFree::FlushAll(); }
} // namespace detail

namespace {

// Lists holding objects to look at when the outermost call returns, and lists whose kept objects are due
// only after a later call.
struct Lists {
    bool flushing = false;
    std::vector<DeferredFree*> pending;
    std::vector<DeferredFree*> waiting;
};

constinit Lists gLists;

void Unlist(std::vector<DeferredFree*>& v, DeferredFree* d) {
    v.erase(std::remove(v.begin(), v.end(), d), v.end());
}

void UpdateDue() { detail::gAppCalls.due = !gLists.pending.empty(); }

} // namespace

DeferredFree::~DeferredFree() {
    if (registered_) {
        Unlist(gLists.pending, this);
        Unlist(gLists.waiting, this);
        UpdateDue();
    }
}

void DeferredFree::Register() {
    if (registered_) {
        // A list waiting for a later call that now has something due goes back to the pending ones.
        if (std::find(gLists.pending.begin(), gLists.pending.end(), this) != gLists.pending.end()) return;
        Unlist(gLists.waiting, this);
    }
    registered_ = true;
    gLists.pending.push_back(this);
    detail::gAppCalls.due = true;
}

void DeferredFree::Defer(std::unique_ptr<eng::Tracked> p) {
    dead_.push_back(std::move(p));
    Register();
}

void DeferredFree::Keep(std::unique_ptr<eng::Tracked> p) {
    kept_.push_back({detail::gAppCalls.call, std::move(p)});
    Register();
}

void DeferredFree::ReleaseDue(std::uint64_t call) {
    std::vector<std::unique_ptr<eng::Tracked>> due;
    due.reserve(kept_.size() + dead_.size());
    for (auto& k : kept_) {
        if (k.call < call) due.push_back(std::move(k.obj));
    }
    std::erase_if(kept_, [](const Kept& k) { return k.obj == nullptr; });
    for (auto& d : dead_) due.push_back(std::move(d));
    dead_.clear();
    // Freed last and from a local: a destructor may drop more into this list, or free its owner.
    due.clear();
}

void DeferredFree::FlushAll() {
    if (gLists.flushing || detail::gAppCalls.depth > 0) return;
    gLists.flushing = true;
    const std::uint64_t call = detail::gAppCalls.call;
    while (!gLists.pending.empty()) {
        DeferredFree* list = gLists.pending.back();
        gLists.pending.pop_back();
        const bool keeps = std::any_of(list->kept_.begin(), list->kept_.end(),
                                       [call](const Kept& k) { return k.call >= call; });
        // Listed before the frees, which may add to the list or free it (it then unlists itself).
        list->registered_ = keeps;
        if (keeps) gLists.waiting.push_back(list);
        list->ReleaseDue(call);
    }
    for (DeferredFree* list : gLists.waiting) gLists.pending.push_back(list);
    gLists.waiting.clear();
    gLists.flushing = false;
    UpdateDue();
}

void DeferredFree::Flush() {
    if (AppCallScope::Active()) return;
    std::vector<std::unique_ptr<eng::Tracked>> all;
    for (auto& k : kept_) all.push_back(std::move(k.obj));
    kept_.clear();
    for (auto& d : dead_) all.push_back(std::move(d));
    dead_.clear();
    if (registered_) {
        Unlist(gLists.pending, this);
        Unlist(gLists.waiting, this);
        registered_ = false;
        UpdateDue();
    }
    all.clear();
}

} // namespace orn
