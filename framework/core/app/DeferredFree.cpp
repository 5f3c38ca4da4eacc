#include "framework/core/app/DeferredFree.h"

#include <algorithm>

namespace orn {

namespace {

enum class Listed : std::uint8_t { No, Pending, Waiting };

struct Calls {
    int depth = 0;
    std::uint64_t call = 0; // outermost application calls begun so far, hand-overs not counted
    bool flushing = false;
    std::vector<DeferredFree*> pending; // lists holding objects to look at when the outermost call returns
    std::vector<DeferredFree*> waiting; // lists whose kept objects are due only after a later call
};

constinit Calls gCalls;

void CallEnter(bool counts = true) {
    if (gCalls.depth++ == 0 && counts) ++gCalls.call;
}

void CallLeave() {
    if (--gCalls.depth == 0 && !gCalls.pending.empty()) DeferredFree::FlushAll();
}

void Unlist(std::vector<DeferredFree*>& v, DeferredFree* d) {
    v.erase(std::remove(v.begin(), v.end(), d), v.end());
}

} // namespace

AppCallScope::AppCallScope() { CallEnter(); }
AppCallScope::AppCallScope(HandoverCall) { CallEnter(false); }
AppCallScope::~AppCallScope() { CallLeave(); }
bool AppCallScope::Active() { return gCalls.depth > 0; }

DeferredFree::~DeferredFree() {
    if (registered_) {
        Unlist(gCalls.pending, this);
        Unlist(gCalls.waiting, this);
    }
}

void DeferredFree::Enter() {
    ++depth_;
    CallEnter();
}

void DeferredFree::Leave() {
    --depth_;
    CallLeave(); // may free this list's owner: nothing touches `this` after it
}

void DeferredFree::Register() {
    if (registered_) {
        // A list waiting for a later call that now has something due goes back to the pending ones.
        if (std::find(gCalls.pending.begin(), gCalls.pending.end(), this) != gCalls.pending.end()) return;
        Unlist(gCalls.waiting, this);
    }
    registered_ = true;
    gCalls.pending.push_back(this);
}

void DeferredFree::Defer(std::unique_ptr<eng::Tracked> p) {
    dead_.push_back(std::move(p));
    Register();
}

void DeferredFree::Keep(std::unique_ptr<eng::Tracked> p) {
    kept_.push_back({gCalls.call, std::move(p)});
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
    if (gCalls.flushing || gCalls.depth > 0) return;
    gCalls.flushing = true;
    const std::uint64_t call = gCalls.call;
    while (!gCalls.pending.empty()) {
        DeferredFree* list = gCalls.pending.back();
        gCalls.pending.pop_back();
        const bool keeps = std::any_of(list->kept_.begin(), list->kept_.end(),
                                       [call](const Kept& k) { return k.call >= call; });
        // Listed before the frees, which may add to the list or free it (it then unlists itself).
        list->registered_ = keeps;
        if (keeps) gCalls.waiting.push_back(list);
        list->ReleaseDue(call);
    }
    for (DeferredFree* list : gCalls.waiting) gCalls.pending.push_back(list);
    gCalls.waiting.clear();
    gCalls.flushing = false;
}

void DeferredFree::Flush() {
    if (AppCallScope::Active()) return;
    std::vector<std::unique_ptr<eng::Tracked>> all;
    for (auto& k : kept_) all.push_back(std::move(k.obj));
    kept_.clear();
    for (auto& d : dead_) all.push_back(std::move(d));
    dead_.clear();
    if (registered_) {
        Unlist(gCalls.pending, this);
        Unlist(gCalls.waiting, this);
        registered_ = false;
    }
    all.clear();
}

} // namespace orn
