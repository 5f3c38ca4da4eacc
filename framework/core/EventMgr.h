#pragma once
// A synchronous named-event bus: an event goes to the handlers of its name, in registration order, before
// EmitEvent returns. Each owner (game manager, model, scene, actor, frame manager) has its own bus.
// - Main thread only; no lock.
// - An emission walks the handler list as it was when it started: handlers (un)registered meanwhile count
//   from the next emission. A handler that throws is logged and the later handlers still run.
// - Emitting allocates nothing.
#include <any>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace orn {

class Event {
public:
    Event() = default;
    explicit Event(std::string name) : name_(std::move(name)) {}
    virtual ~Event() = default;
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

private:
    std::string name_;
};

// An event with an optional payload; the base of most of the game's events.
class GeneralEvent : public Event {
public:
    GeneralEvent(std::string name, std::any b = {}) : Event(std::move(name)), body(std::move(b)) {}
    std::any body;
};

class EventMgr {
public:
    // A (target, member function) delegate; two handlers are equal when both parts are. A (context, plain
    // function) pair works the same way. A default-made handler is null.
    class EventHandler {
    public:
        EventHandler() = default;

        template <typename T>
        EventHandler(T* target, void (T::*method)(const Event&)) : target_(target), type_(&typeid(T)) {
            static_assert(sizeof(method) <= sizeof(method_), "member pointer too large");
            std::memcpy(method_, &method, sizeof(method));
            invoke_ = [](void* t, const unsigned char* m, const Event& e) {
                void (T::*fn)(const Event&);
                std::memcpy(&fn, m, sizeof(fn));
                (static_cast<T*>(t)->*fn)(e);
            };
        }

        // The same delegate with the method fixed at compile time: one indirect call per delivery.
        // Compares equal only to handlers made the same way.
        template <auto Method, typename T>
        static EventHandler Bind(T* target) {
            EventHandler h;
            h.target_ = target;
            h.type_ = &typeid(T);
            h.invoke_ = [](void* t, const unsigned char*, const Event& e) { (static_cast<T*>(t)->*Method)(e); };
            return h;
        }

        using PlainFn = void (*)(void* context, const Event& e);
        EventHandler(void* context, PlainFn fn) : target_(context), type_(&typeid(void)) {
            std::memcpy(method_, &fn, sizeof(fn));
            invoke_ = [](void* t, const unsigned char* m, const Event& e) {
                PlainFn f;
                std::memcpy(&f, m, sizeof(f));
                f(t, e);
            };
        }

        bool IsNull() const { return invoke_ == nullptr; }
        void operator()(const Event& e) const { invoke_(target_, method_, e); }
        bool operator==(const EventHandler& o) const {
            return target_ == o.target_ && invoke_ == o.invoke_ && *type_ == *o.type_ &&
                   std::memcmp(method_, o.method_, sizeof(method_)) == 0;
        }
        void* Target() const { return target_; }

    private:
        void* target_ = nullptr;
        const std::type_info* type_ = &typeid(void);
        void (*invoke_)(void*, const unsigned char*, const Event&) = nullptr;
        unsigned char method_[16] = {};
    };

    EventMgr();
    virtual ~EventMgr();
    EventMgr(const EventMgr&) = delete;
    EventMgr& operator=(const EventMgr&) = delete;

    virtual void Start() {}
    // Forgets every name and handler.
    virtual void Shutdown();

    void RegisterHandler(std::string_view name, const EventHandler& handler);
    // Removes the most recent registration of `handler` under `name`; a handler not there changes nothing.
    void UnRegisterHandler(std::string_view name, const EventHandler& handler);
    void EmitEvent(const Event& e);
    void EmitEvent(const Event* e) {
        if (e != nullptr) EmitEvent(*e);
    }

    // Registrations currently held for `name` (0 when absent).
    std::size_t HandlerCount(std::string_view name) const;

private:
    // Shared by the bus and any emission walking it; a change while it is walked copies it first.
    struct HandlerList {
        int refs = 0;
        std::vector<EventHandler> handlers;
    };

    HandlerList* Writable(std::map<std::string, HandlerList*, std::less<>>::iterator it);
    static void Release(HandlerList* list);

    std::map<std::string, HandlerList*, std::less<>> handlerDic_;
};

} // namespace orn
