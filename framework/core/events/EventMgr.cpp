#include "framework/core/events/EventMgr.h"

#include "framework/core/app/DeferredFree.h"
#include "framework/core/log/Logger.h"

namespace orn {

namespace {

std::uint64_t Load8(const char* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

std::uint64_t Mix(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
    return static_cast<std::uint64_t>(r) ^ static_cast<std::uint64_t>(r >> 64);
}

} // namespace

// Event names are short: a few multiply-mix rounds over 8-byte words beat a general byte hash here.
std::uint64_t Event::HashName(std::string_view s) {
    constexpr std::uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;
    const char* p = s.data();
    std::size_t n = s.size();
    std::uint64_t h = Mix(n ^ k0, k1);
    if (n >= 8) {
        for (; n > 8; n -= 8, p += 8) h = Mix(h ^ Load8(p), k2);
        h = Mix(h ^ Load8(p + n - 8), k1); // last word, overlapping the one before
    } else if (n > 0) {
        std::uint64_t tail = 0;
        if (n >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            tail = (static_cast<std::uint64_t>(hi) << 32) | lo;
        } else {
            tail = static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) << 16 |
                   static_cast<std::uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                   static_cast<unsigned char>(p[n - 1]);
        }
        h = Mix(h ^ tail, k2);
    }
    return h;
}

namespace {

// Called only after the hashes matched, so almost always on equal names: compare words, no library call.
bool SameName(const std::string& a, std::string_view b) {
    std::size_t n = b.size();
    if (a.size() != n) return false;
    const char* p = a.data();
    const char* q = b.data();
    if (n < 8) return std::memcmp(p, q, n) == 0;
    for (; n > 8; n -= 8, p += 8, q += 8) {
        if (Load8(p) != Load8(q)) return false;
    }
    return Load8(p + n - 8) == Load8(q + n - 8);
}

} // namespace

EventMgr::EventMgr() = default;

EventMgr::~EventMgr() { Shutdown(); }

void EventMgr::Release(HandlerList* list) {
    if (--list->refs == 0) delete list;
}

void EventMgr::HandlerList::Add(const EventHandler& h) {
    handlers.push_back(h);
    const auto n = static_cast<std::uint32_t>(handlers.size());
    if (n > 1 && EventHandler::SameRun(handlers[n - 2], h)) {
        runEnds.back() = n;
    } else {
        runEnds.push_back(n);
    }
}

void EventMgr::HandlerList::RemoveAt(std::size_t i) {
    handlers.erase(handlers.begin() + static_cast<std::ptrdiff_t>(i));
    // The runs on either side of the gap may now join: count them afresh.
    runEnds.clear();
    for (std::size_t k = 1; k <= handlers.size(); ++k) {
        if (k == handlers.size() || !EventHandler::SameRun(handlers[k - 1], handlers[k]))
            runEnds.push_back(static_cast<std::uint32_t>(k));
    }
}

void EventMgr::Shutdown() {
    auto slots = std::move(slots_);
    slots_.clear();
    mask_ = 0;
    used_ = 0;
    for (auto& slot : slots) {
        if (slot.list != nullptr) Release(slot.list);
    }
}

EventMgr::Slot* EventMgr::Find(std::string_view name, std::uint64_t hash) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = hash & mask_;; i = (i + 1) & mask_) {
        const Slot& s = slots_[i];
        if (s.list == nullptr) return nullptr;
        if (s.hash == hash && SameName(s.name, name)) return const_cast<Slot*>(&s);
    }
}

EventMgr::Slot& EventMgr::Insert(std::string_view name, std::uint64_t hash) {
    // Keep at most half the slots used so probes stay short and there is always an empty one.
    if ((used_ + 1) * 2 > slots_.size()) {
        std::vector<Slot> old = std::move(slots_);
        slots_.clear();
        slots_.resize(old.empty() ? 16 : old.size() * 2);
        mask_ = slots_.size() - 1;
        const std::size_t mask = mask_;
        for (Slot& s : old) {
            if (s.list == nullptr) continue;
            std::size_t i = s.hash & mask;
            while (slots_[i].list != nullptr) i = (i + 1) & mask;
            slots_[i] = std::move(s);
        }
    }
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].list != nullptr) i = (i + 1) & mask;
    Slot& s = slots_[i];
    s.hash = hash;
    s.name.assign(name);
    s.list = new HandlerList{1, {}, {}};
    ++used_;
    return s;
}

void EventMgr::Erase(Slot& slot) {
    // Backward-shift deletion: later slots of the same probe run move up, so no tombstones are needed.
    const std::size_t mask = slots_.size() - 1;
    std::size_t hole = static_cast<std::size_t>(&slot - slots_.data());
    slots_[hole].list = nullptr;
    for (std::size_t j = (hole + 1) & mask; slots_[j].list != nullptr; j = (j + 1) & mask) {
        const std::size_t home = slots_[j].hash & mask;
        // Move j into the hole unless its home lies cyclically in (hole, j].
        const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (stays) continue;
        slots_[hole] = std::move(slots_[j]);
        slots_[j].list = nullptr;
        hole = j;
    }
    slots_[hole].name.clear();
    --used_;
}

void EventMgr::Writable(Slot& slot) {
    HandlerList* list = slot.list;
    if (list->refs > 1) {
        // An emission is walking this list: give the bus its own copy.
        slot.list = new HandlerList{1, list->handlers, list->runEnds};
        Release(list);
    }
}

void EventMgr::RegisterHandler(std::string_view name, const EventHandler& handler) {
    if (name.empty()) {
        Logger::LogWarning("event name is null");
        return;
    }
    if (handler.IsNull()) {
        Logger::LogWarning("event handler is null: ");
        return;
    }
    const std::uint64_t hash = Event::HashName(name);
    Slot* slot = Find(name, hash);
    if (slot == nullptr) slot = &Insert(name, hash);
    Writable(*slot);
    slot->list->Add(handler);
}

void EventMgr::UnRegisterHandler(std::string_view name, const EventHandler& handler) {
    if (name.empty()) {
        Logger::LogWarning("event name is null");
        return;
    }
    if (handler.IsNull()) {
        Logger::LogWarning("event handler is null: ");
        return;
    }
    Slot* slot = Find(name, Event::HashName(name));
    if (slot == nullptr) return;
    const auto& current = slot->list->handlers;
    for (std::size_t i = current.size(); i-- > 0;) {
        if (current[i] == handler) {
            Writable(*slot);
            HandlerList* list = slot->list;
            list->RemoveAt(i);
            if (list->handlers.empty()) {
                Release(list);
                Erase(*slot);
            }
            return;
        }
    }
}

void EventMgr::EmitEvent(const Event& e) {
    const Slot* slot = Find(e.Name(), e.NameHash());
    if (slot == nullptr) return;
    // Hold the list, not the bus: a handler may shut down or even free this bus.
    HandlerList* list = slot->list;
    ++list->refs;
    struct Hold {
        HandlerList* l;
        ~Hold() { EventMgr::Release(l); }
    } hold{list};
    AppCallScope call; // what a handler removes is freed once the outermost call returns
    const EventHandler* hs = list->handlers.data();
    const std::uint32_t* ends = list->runEnds.data();
    const std::size_t runs = list->runEnds.size();
    std::size_t i = 0, r = 0;
    // One guard around the loop; a failing handler is logged and delivery resumes after it, in its run.
    auto skip = [&] {
        if (++i == ends[r]) ++r;
    };
    while (r < runs) {
        try {
            for (; r < runs; ++r)
                EventHandler::Run(hs, i, ends[r], e);
        } catch (const std::exception& ex) {
            Logger::LogException(ex, "event handler failed: {0}", e.Name());
            skip();
        } catch (...) {
            Logger::LogError("event handler failed: {0}", e.Name());
            skip();
        }
    }
}

std::size_t EventMgr::HandlerCount(std::string_view name) const {
    const Slot* slot = Find(name, Event::HashName(name));
    return slot == nullptr ? 0 : slot->list->handlers.size();
}

} // namespace orn
