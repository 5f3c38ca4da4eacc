#pragma once
// Replacement requests made while the replaced object's exit hook (Exit, OnDestroy) runs. Acting on one at
// once would run that hook a second time and retire the object just installed without its own exit; such a
// request waits instead and is carried out, in order, once the running hand-over is done.
// - Main thread only.
#include <memory>
#include <utility>
#include <vector>

namespace orn {

template <typename T> class HandoverQueue {
public:
    bool Exiting() const { return exiting_; }
    // Runs the leaving object's exit hook; requests made meanwhile are queued with Push.
    template <typename Fn> void RunExit(Fn exit) {
        struct Reset {
            bool& flag;
            bool was;
            ~Reset() { flag = was; }
        } reset{exiting_, exiting_};
        exiting_ = true;
        exit();
    }
    void Push(std::unique_ptr<T> next) { pending_.push_back(std::move(next)); }
    // The oldest waiting request, if any (a null request installs the null object).
    bool Pop(std::unique_ptr<T>& out) {
        if (pending_.empty()) return false;
        out = std::move(pending_.front());
        pending_.erase(pending_.begin());
        return true;
    }

private:
    bool exiting_ = false;
    std::vector<std::unique_ptr<T>> pending_;
};

} // namespace orn
