#pragma once
// A synchronous named-event bus: an event goes to the handlers of its name, in registration order, before
// EmitEvent returns. Each owner (game manager, model, scene, actor, frame manager) has its own bus.
// - Main thread only; no lock.
// - An emission walks the handler list as it was when it started: handlers (un)registered meanwhile count
//   from the next emission. A handler that throws is logged and the later handlers still run.
// - An emission is an application call: a module, actor or component a handler removes is freed once the
//   outermost call returns (DeferredFree), so a handler may remove its own owner and go on.
// - Emitting allocates nothing.
#include <any>
#include <cstdint>
#include <cstring>
#include <map> // kept for includers that rely on it
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace orn {

class Event {
public:
    Event() : hash_(HashName({})) {}
    explicit Event(std::string name) : name_(std::move(name)), hash_(HashName(name_)) {}
    virtual ~Event() = default;
    const std::string& Name() const { return name_; }
    void SetName(std::string name) {
        name_ = std::move(name);
        hash_ = HashName(name_);
    }
    // The hash buses file names under, kept with the name so that emitting does not rehash it.
    std::uint64_t NameHash() const { return hash_; }
    static std::uint64_t HashName(std::string_view name);

private:
    std::string name_;
    std::uint64_t hash_;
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
        EventHandler(T* target, void (T::*method)(const Event&))
            : target_(target), type_(&typeid(T)), invoke_(&InvokeMember<T>), run_(&RunMember<T>) {
            static_assert(sizeof(method) <= sizeof(method_), "member pointer too large");
            std::memcpy(method_, &method, sizeof(method));
        }

        // The same delegate with the method fixed at compile time: one indirect call per delivery, and a
        // run of such handlers in a list costs one indirect call in all. Compares equal only to handlers
        // made the same way.
        template <auto Method, typename T>
        static EventHandler Bind(T* target) {
            EventHandler h;
            h.target_ = target;
            h.type_ = &typeid(T);
            h.invoke_ = &InvokeBound<Method, T>;
            h.run_ = &RunBound<Method, T>;
            return h;
        }

        using PlainFn = void (*)(void* context, const Event& e);
        EventHandler(void* context, PlainFn fn)
            : target_(context), type_(&typeid(void)), invoke_(&InvokePlain), run_(&RunPlain) {
            std::memcpy(method_, &fn, sizeof(fn));
        }

        bool IsNull() const { return invoke_ == nullptr; }
        void operator()(const Event& e) const { invoke_(target_, method_, e); }
        bool operator==(const EventHandler& o) const {
            return target_ == o.target_ && invoke_ == o.invoke_ && *type_ == *o.type_ &&
                   std::memcmp(method_, o.method_, sizeof(method_)) == 0;
        }
        void* Target() const { return target_; }

        // Whether one Run may deliver to both: they share a run function.
        static bool SameRun(const EventHandler& a, const EventHandler& b) { return a.run_ == b.run_; }
        // Delivers `e` to hs[i..end), which must all share hs[i]'s run function, leaving `i` at `end`; on a
        // throw `i` is the handler that threw.
        static void Run(const EventHandler* hs, std::size_t& i, std::size_t end, const Event& e) {
            hs[i].run_(hs, i, end, e);
        }

    private:
        using Invoke = void (*)(void*, const unsigned char*, const Event&);
        using RunFn = void (*)(const EventHandler*, std::size_t&, std::size_t, const Event&);

        template <typename T>
        static void InvokeMember(void* t, const unsigned char* m, const Event& e) {
            void (T::*fn)(const Event&);
            std::memcpy(&fn, m, sizeof(fn));
            (static_cast<T*>(t)->*fn)(e);
        }
        template <auto Method, typename T>
        static void InvokeBound(void* t, const unsigned char*, const Event& e) {
            (static_cast<T*>(t)->*Method)(e);
        }
        static void InvokePlain(void* t, const unsigned char* m, const Event& e) {
            PlainFn f;
            std::memcpy(&f, m, sizeof(f));
            f(t, e);
        }
        // The position lives in a register while handlers run; it is written back once, or at a throw.
        template <typename Deliver>
        static void RunSame(const EventHandler* hs, std::size_t& i, std::size_t end, Deliver deliver) {
            const EventHandler* p = hs + i;
            const EventHandler* const last = hs + end;
            try {
                do {
                    deliver(*p);
                } while (++p != last);
            } catch (...) {
                i = static_cast<std::size_t>(p - hs);
                throw;
            }
            i = end;
        }
        template <typename T>
        static void RunMember(const EventHandler* hs, std::size_t& i, std::size_t end, const Event& e) {
            RunSame(hs, i, end, [&e](const EventHandler& h) { InvokeMember<T>(h.target_, h.method_, e); });
        }
        template <auto Method, typename T>
        static void RunBound(const EventHandler* hs, std::size_t& i, std::size_t end, const Event& e) {
            RunSame(hs, i, end, [&e](const EventHandler& h) { (static_cast<T*>(h.target_)->*Method)(e); });
        }
        static void RunPlain(const EventHandler* hs, std::size_t& i, std::size_t end, const Event& e) {
            RunSame(hs, i, end, [&e](const EventHandler& h) { InvokePlain(h.target_, h.method_, e); });
        }

        void* target_ = nullptr;
        const std::type_info* type_ = &typeid(void);
        Invoke invoke_ = nullptr;
        RunFn run_ = nullptr;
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
        // Where each run of neighbours sharing a run function ends, ascending; kept with every change so
        // that an emission never compares neighbours.
        std::vector<std::uint32_t> runEnds;
        void Add(const EventHandler& h);
        void RemoveAt(std::size_t i);
    };

    // Names are kept in an open-addressing table (linear probing, power-of-two size): an emission is one
    // cheap hash and, almost always, one probe.
    struct Slot {
        std::uint64_t hash = 0;
        HandlerList* list = nullptr; // null: empty slot
        std::string name;
    };

    Slot* Find(std::string_view name, std::uint64_t hash) const;
    Slot& Insert(std::string_view name, std::uint64_t hash);
    void Erase(Slot& slot);
    void Writable(Slot& slot);
    static void Release(HandlerList* list);

    std::vector<Slot> slots_;
    std::size_t mask_ = 0; // slots_.size() - 1 once there are slots
    std::size_t used_ = 0;
};

} // namespace orn
