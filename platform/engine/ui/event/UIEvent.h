#pragma once
// A widget event with two kinds of listeners:
// - persistent ones, bound to a target object and a member function; they belong to the template, are copied
//   with the event and retargeted by Instantiate (VisitRefs), and are skipped once their target is gone;
// - runtime ones (AddListener), never copied; RemoveAllListeners removes only these.
// Invoke calls persistent listeners first, then runtime ones, in the order added, over a snapshot: listeners
// added or removed meanwhile count from the next Invoke. An exception is caught and logged. Main thread only.
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/event/Multicast.h"

namespace eng {

template <class... Args> class UIEvent {
public:
    using Fn = std::function<void(Args...)>;

    UIEvent() = default;
    UIEvent(const UIEvent& o) : persistent_(o.persistent_ ? CopyPersistent(*o.persistent_) : nullptr) {}
    UIEvent& operator=(const UIEvent& o) {
        if (this != &o) {
            persistent_ = o.persistent_ ? CopyPersistent(*o.persistent_) : nullptr;
            runtime_.Clear();
        }
        return *this;
    }

    ListenerId AddListener(Fn fn) { return runtime_.Add(std::move(fn)); }
    void RemoveListener(ListenerId id) { runtime_.Remove(id); }
    void RemoveAllListeners() { runtime_.Clear(); }
    std::size_t GetRuntimeListenerCount() const { return runtime_.Count(); }

    template <class T> void AddPersistentListener(T* target, void (T::*method)(Args...)) {
        auto next = persistent_ ? CopyPersistent(*persistent_) : std::make_shared<std::vector<Persistent>>();
        Persistent p;
        p.target = static_cast<Object*>(target);
        p.call = [method](Object* o, Args... a) { (static_cast<T*>(o)->*method)(a...); };
        next->push_back(std::move(p));
        persistent_ = std::move(next);
    }
    std::size_t GetPersistentEventCount() const { return persistent_ ? persistent_->size() : 0; }
    Object* GetPersistentTarget(std::size_t i) const {
        return persistent_ && i < persistent_->size() ? (*persistent_)[i].target.Get() : nullptr;
    }

    // Remaps persistent targets during Instantiate. Persistent entries are owned per event (copied on copy).
    void VisitRefs(RefVisitor& v) {
        if (!persistent_) {
            return;
        }
        // The vector may be shared with a running snapshot; retarget a private copy.
        auto next = CopyPersistent(*persistent_);
        for (Persistent& p : *next) {
            v.Visit(p.target);
        }
        persistent_ = std::move(next);
    }

    void Invoke(Args... args) const {
        std::shared_ptr<const std::vector<Persistent>> snap = persistent_;
        if (snap) {
            for (const Persistent& p : *snap) {
                Object* o = p.target.Get();
                if (o == nullptr) {
                    continue;
                }
                try {
                    p.call(o, args...);
                } catch (const std::exception& ex) {
                    detail::ReportListenerException("ui event", &ex);
                } catch (...) {
                    detail::ReportListenerException("ui event", nullptr);
                }
            }
        }
        runtime_.Invoke(args...);
    }

private:
    struct Persistent {
        Ref<Object> target;
        std::function<void(Object*, Args...)> call;
    };
    static std::shared_ptr<std::vector<Persistent>> CopyPersistent(const std::vector<Persistent>& v) {
        return std::make_shared<std::vector<Persistent>>(v);
    }
    std::shared_ptr<const std::vector<Persistent>> persistent_;
    Multicast<Args...> runtime_;
};

} // namespace eng
