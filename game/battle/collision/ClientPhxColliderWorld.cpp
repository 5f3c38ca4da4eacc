#include "game/battle/collision/ClientPhxColliderWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/core/log/Logger.h"
#include "game/battle/collision/ClientPhxColliderUtil.h"
#include "game/battle/map/TileHelper.h"

namespace skarn {

namespace {
// Below this many dynamic colliders the plain loop over every pair costs less than building the grid.
constexpr std::size_t kDynamicGridFrom = 128;
bool SameBits(const eng::Vector3& a, const eng::Vector3& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// A turn's partners in table order: every index below `count`, or those listed (ascending), from `next` on.
// Listing again (after a change) goes on past the partners already met.
struct Partners {
    const std::vector<std::uint32_t>* list = nullptr;
    std::size_t count = 0;
    std::size_t next = 0;
    std::size_t at = 0;
    bool Next(std::size_t& i) {
        if (list == nullptr) {
            if (next >= count) {
                return false;
            }
            i = next;
        } else {
            if (at >= list->size()) {
                return false;
            }
            i = (*list)[at++];
        }
        next = i + 1;
        return true;
    }
    void Relist(const std::vector<std::uint32_t>* l) {
        list = l;
        if (l != nullptr) {
            at = static_cast<std::size_t>(std::lower_bound(l->begin(), l->end(), next) - l->begin());
        }
    }
};

// The frame's walks of the tables are bound by the wait for each collider's memory: the colliders a few turns
// ahead are asked for early, their first lines only (what the world reads of a collider sits there).
constexpr std::size_t kAhead = 4;
constexpr std::size_t kHotLines = 4;
void Prefetch(const std::vector<std::pair<std::string, ClientPhxColliderWorld::Ptr>>& items, std::size_t i,
              std::size_t fromLine = 0, std::size_t toLine = kHotLines) {
    if (i < items.size()) {
        const char* p = reinterpret_cast<const char*>(items[i].second.get());
        for (std::size_t line = fromLine; line < toLine; ++line) {
            __builtin_prefetch(p + line * 64);
        }
    }
}

// The box-sphere rule of ClientPhxColliderUtil over a box's corners.
bool BoxSphere(eng::Vector3 mn, eng::Vector3 mx, eng::Vector3 c, float r) {
    auto axis = [](float v, float lo, float hi) {
        const float d = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        return d * d;
    };
    return axis(c.x, mn.x, mx.x) + axis(c.y, mn.y, mx.y) + axis(c.z, mn.z, mx.z) <= r * r;
}
} // namespace

bool ClientPhxColliderWorld::Retake(const ClientPhxCollider& c, eng::Vector3 (&was)[2]) {
    eng::Vector3 now[2];
    if (c.ColliderShape() == ClientPhxCollider::Shape::Sphere) {
        const auto& sp = c.Ball();
        now[0] = sp.center;
        now[1] = eng::Vector3(sp.radius, 0, 0);
    } else {
        const eng::Bounds& b = c.Box();
        now[0] = b.center;
        now[1] = b.extents;
    }
    if (SameBits(now[0], was[0]) && SameBits(now[1], was[1])) {
        return false;
    }
    was[0] = now[0];
    was[1] = now[1];
    return true;
}

std::size_t ClientPhxColliderWorld::Table::SlotOf(const std::string& id, const ClientPhxCollider* c) const {
    if (c->slot_ < items.size() && items[c->slot_].second.get() == c && items[c->slot_].first == id) {
        return c->slot_;
    }
    // Its slot tells another place: the collider is held under another id too, or by the other table.
    return static_cast<std::size_t>(
        std::find_if(items.begin(), items.end(),
                     [&](const auto& e) { return e.second.get() == c && e.first == id; }) -
        items.begin());
}

bool ClientPhxColliderWorld::Table::RemoveAll(const std::vector<std::string>& ids, std::vector<int>& purged) {
    std::size_t first = items.size();
    for (const auto& id : ids) {
        auto it = index.find(id);
        if (it == index.end()) {
            continue;
        }
        const std::size_t at = SlotOf(id, it->second);
        Ptr& slot = items[at].second;
        purged.push_back(slot->Key());
        slot->CatchUp(); // it keeps its contacts as they stand, less the keys removed before
        slot->world_ = nullptr;
        slot.reset();
        first = std::min(first, at);
        index.erase(it);
    }
    if (first == items.size()) {
        return false;
    }
    std::size_t kept = first;
    for (std::size_t i = first; i < items.size(); ++i) {
        // The moved colliders' slots are set by the frame's walk of the table, which reads them anyway;
        // until then SlotOf finds them by search.
        if (items[i].second != nullptr) {
            items[kept] = std::move(items[i]);
            ++kept;
        }
    }
    items.resize(kept);
    return true;
}

void ClientPhxColliderWorld::Table::Add(const std::string& id, Ptr c) {
    c->slot_ = static_cast<std::uint32_t>(items.size());
    index.emplace(id, c.get());
    items.emplace_back(id, std::move(c));
}

ClientPhxColliderWorld::~ClientPhxColliderWorld() {
    Release(static_);
    Release(dynamic_);
}

void ClientPhxColliderWorld::Release(Table& t) {
    for (auto& [id, c] : t.items) {
        if (c->world_ == this) {
            c->CatchUp();
            c->world_ = nullptr;
        }
    }
    t.Clear();
}

void ClientPhxColliderWorld::OnStart() {
    Release(static_);
    Release(dynamic_);
    staticDirty_ = true;
    started_ = true;
}

void ClientPhxColliderWorld::OnDestroy() {
    started_ = false;
    if (inUpdate_) {
        destroyPending_ = true;
        return;
    }
    Release(static_);
    Release(dynamic_);
    staticRecs_.clear();
    staticShapes_.clear();
    retired_.clear();
    started_ = false;
}

int ClientPhxColliderWorld::KeyOf(const std::string& id) {
    auto [it, added] = keys_.try_emplace(id, static_cast<int>(keys_.size()));
    return it->second;
}

void ClientPhxColliderWorld::AddStaticCollider(const std::string& id, Ptr collider) {
    if (!collider) {
        return;
    }
    collider->key_ = KeyOf(id);
    toAddStatic_.emplace_back(id, std::move(collider));
}

void ClientPhxColliderWorld::AddDynamicCollider(const std::string& id, Ptr collider) {
    if (!collider) {
        return;
    }
    collider->key_ = KeyOf(id);
    for (auto& [qid, qc] : toAddDynamic_) {
        if (qid == id) {
            orn::Logger::LogError("add duplicate dynamic collider:{0}", id);
            qc = std::move(collider);
            return;
        }
    }
    toAddDynamic_.emplace_back(id, std::move(collider));
}

void ClientPhxColliderWorld::RemoveStaticCollider(const std::string& id) {
    toRmStatic_.push_back(id);
}
void ClientPhxColliderWorld::RemoveDynamicCollider(const std::string& id) {
    toRmDynamic_.push_back(id);
}

void ClientPhxColliderWorld::RemoveDynamicCollider(const std::string& id, const ClientPhxCollider* own) {
    const auto waiting = std::find_if(toAddDynamic_.begin(), toAddDynamic_.end(),
                                      [&](const auto& e) { return e.first == id && e.second.get() == own; });
    if (waiting == toAddDynamic_.end()) {
        toRmDynamic_.push_back(id);
        return;
    }
    // Kept until the next Update: the caller may be inside one of the collider's own notifications.
    retired_.push_back(std::move(waiting->second));
    toAddDynamic_.erase(waiting);
}

ClientPhxCollider* ClientPhxColliderWorld::GetCollider(const std::string& id) const {
    if (auto it = static_.index.find(id); it != static_.index.end()) {
        return it->second;
    }
    if (auto it = dynamic_.index.find(id); it != dynamic_.index.end()) {
        return it->second;
    }
    return nullptr;
}

void ClientPhxColliderWorld::Purge(const std::vector<int>& keys) {
    // Each removal opens a generation and stamps the removed keys with it; a live collider forgets the keys
    // stamped after the generation it last caught up with before its contacts are next read (CatchUp), so a
    // removal costs no walk of the colliders, and one that meets nothing is not read for it.
    ++purgeGeneration_;
    if (purgedIn_.size() < keys_.size()) {
        purgedIn_.resize(keys_.size(), 0);
    }
    PurgeSpan& span = purgeSpans_[purgeGeneration_ % purgeSpans_.size()];
    span = {keys.front(), keys.front()};
    for (int k : keys) {
        purgedIn_[static_cast<std::size_t>(k)] = purgeGeneration_;
        span.lo = std::min(span.lo, k);
        span.hi = std::max(span.hi, k);
    }
}

void ClientPhxColliderWorld::CatchUp(ClientPhxCollider& c) {
    const std::uint32_t seen = c.purgeSeen_;
    c.purgeSeen_ = purgeGeneration_;
    // The keys removed since lie within the spans of those generations (all keys when they are too many): the
    // keys outside them need no look at their stamps. Bullets expire in the order they came, so a frame's
    // removals are a narrow range of keys.
    int lo = 0, hi = -1;
    if (purgeGeneration_ - seen <= purgeSpans_.size()) {
        for (std::uint32_t g = seen + 1; g - 1 != purgeGeneration_; ++g) {
            const PurgeSpan& span = purgeSpans_[g % purgeSpans_.size()];
            lo = hi < lo ? span.lo : std::min(lo, span.lo);
            hi = std::max(hi, span.hi);
        }
    } else {
        hi = static_cast<int>(purgedIn_.size()) - 1;
    }
    if (c.flagsTop_ < lo) {
        return;
    }
    forget_.clear();
    for (int k : c.flags_.Items()) {
        // A key removed, returned and met again since was met after its stamp: c caught up before that meeting.
        if (k >= lo && k <= hi && static_cast<std::size_t>(k) < purgedIn_.size() &&
            purgedIn_[static_cast<std::size_t>(k)] > seen) {
            forget_.push_back(k);
        }
    }
    for (int k : forget_) {
        c.Forget(k);
    }
}

void ClientPhxColliderWorld::Adopt(ClientPhxCollider& c, std::size_t slot) {
    // Removals made before it came are not its own: it starts at the current generation.
    c.CatchUp();
    c.world_ = this;
    c.slot_ = static_cast<std::uint32_t>(slot);
    c.purgeSeen_ = purgeGeneration_;
}

ClientPhxColliderWorld::Extent ClientPhxColliderWorld::ExtentOf(const ClientPhxCollider& c) {
    Extent x;
    double(&lo)[2] = x.lo;
    double(&hi)[2] = x.hi;
    if (c.ColliderShape() == ClientPhxCollider::Shape::Sphere) {
        const auto& sp = c.Ball();
        // A negative radius still reaches |r|. The float pair tests round the distance and the reach, so a
        // pair whose exact gap is a few float steps past the radii can touch: reach that far (and past
        // squares small enough to underflow).
        const double exact = std::fabs(static_cast<double>(sp.radius));
        const double r = exact + exact * 1e-6 + 1e-18;
        lo[0] = sp.center.x - r, hi[0] = sp.center.x + r;
        lo[1] = sp.center.z - r, hi[1] = sp.center.z + r;
    } else {
        const eng::Bounds& b = c.Box();
        const eng::Vector3 mn = b.min(), mx = b.max();
        lo[0] = std::min(mn.x, mx.x), hi[0] = std::max(mn.x, mx.x);
        lo[1] = std::min(mn.z, mx.z), hi[1] = std::max(mn.z, mx.z);
    }
    return x;
}

ClientPhxColliderWorld::Area ClientPhxColliderWorld::AreaOf(const Extent& x, ColliderCellGrid::Edges e) const {
    return ColliderCellGrid::AreaOf(x.lo[0], x.hi[0], x.lo[1], x.hi[1], cellSize_, e);
}

void ClientPhxColliderWorld::RebuildStaticRecs() {
    staticRecs_.clear();
    staticRecs_.resize(static_.items.size());
    staticShapes_.clear();
    staticShapes_.resize(static_.items.size());
    staticGrid_.Clear();
    staticCandidates_.reserve(static_.items.size());
    staticCellSize_ = cellSize_;
    for (std::uint32_t i = 0; i < static_.items.size(); ++i) {
        const ClientPhxCollider& c = *static_.items[i].second;
        StaticRec& r = staticRecs_[i];
        r.tile = c.IsStaticTile;
        r.area = c.TileArea;
        r.box = c.ColliderShape() == ClientPhxCollider::Shape::AABB;
        Retake(c, staticShapes_[i].v);
        if (r.box) {
            const eng::Bounds& b = c.Box();
            r.mn = b.min();
            r.mx = b.max();
        }
        staticGrid_.Place(AreaOf(ExtentOf(c), ColliderCellGrid::Edges::Placed), i);
    }
    staticGrid_.Build();
    staticDirty_ = false;
}

void ClientPhxColliderWorld::Update() {
    if (!started_) {
        return;
    }
    retired_.clear();
    // 1. Removals; each removed key leaves every live collider's contacts.
    if (!toRmStatic_.empty() || !toRmDynamic_.empty()) {
        purged_.clear();
        if (static_.RemoveAll(toRmStatic_, purged_)) {
            staticDirty_ = true;
        }
        toRmStatic_.clear();
        dynamic_.RemoveAll(toRmDynamic_, purged_);
        toRmDynamic_.clear();
        if (!purged_.empty()) {
            Purge(purged_);
        }
        purged_.clear();
    }
    // 2. Additions; a live id keeps its collider.
    if (!toAddStatic_.empty()) {
        for (auto& [id, c] : toAddStatic_) {
            if (!static_.Has(id)) {
                Adopt(*c, static_.items.size());
                static_.Add(id, std::move(c));
                staticDirty_ = true;
            }
        }
        toAddStatic_.clear();
    }
    if (!toAddDynamic_.empty()) {
        for (auto& [id, c] : toAddDynamic_) {
            if (!dynamic_.Has(id)) {
                Adopt(*c, dynamic_.items.size());
                dynamic_.Add(id, std::move(c));
            }
        }
        toAddDynamic_.clear();
    }
    // Masks, shapes and tile rectangles may change after a collider was queued: the flat copy is refreshed
    // every frame (cheap next to the tests), and the cells rebuilt when a box or a tile rectangle moved.
    const float ts = TileHelper::tileSize();
    cellSize_ = ts > 0.0f && std::isfinite(ts) ? ts : 1.0;
    if (staticDirty_ || RefreshStaticRecs()) {
        RebuildStaticRecs();
        RefreshStaticRecs();
    }
    inUpdate_ = true;
    RunContacts();
    inContacts_ = false;
    inUpdate_ = false;
    if (destroyPending_) {
        destroyPending_ = false;
        OnDestroy();
    }
}

bool ClientPhxColliderWorld::RefreshStaticRecs() {
    bool moved = staticCellSize_ != cellSize_;
    for (std::size_t i = 0; i < static_.items.size(); ++i) {
        Prefetch(static_.items, i + kAhead, 0, 2);
        moved = RefreshStaticRec(i) || moved;
    }
    return moved;
}

bool ClientPhxColliderWorld::RefreshStaticRec(std::size_t i) {
    ClientPhxCollider& s = *static_.items[i].second;
    Hold(s, i);
    StaticRec& r = staticRecs_[i];
    bool moved = r.tile != s.isStaticTile_ || !(r.area.LB == s.tileArea_.LB) || !(r.area.RT == s.tileArea_.RT);
    r.mask = s.mask_;
    r.collisionMask = s.collisionMask_;
    r.tile = s.isStaticTile_;
    r.marked = s.touched_; // its first line: marks only if touched
    r.key = s.key_;
    r.area = s.tileArea_;
    if (Retake(s, staticShapes_[i].v)) {
        moved = true; // its cells may have changed
        if (r.box) {
            const eng::Bounds& b = s.Box();
            r.mn = b.min();
            r.mx = b.max();
        }
    }
    return moved;
}

void ClientPhxColliderWorld::BuildDynamicAreas() {
    const std::size_t nd = dynamic_.items.size();
    // Changes left untaken by a pass that ended early.
    for (std::uint32_t i : changedDyn_) {
        dynQueued_[i] = 0;
    }
    changedDyn_.clear();
    changedStatic_.clear();
    dynAreas_.resize(nd);
    dynMasks_.resize(nd);
    dynGridBuilt_ = nd >= kDynamicGridFrom;
    dynGrid_.Clear();
    dynOuters_.resize(nd);
    for (std::uint32_t i = 0; i < nd; ++i) {
        Prefetch(dynamic_.items, i + kAhead, 0, 2);
        ClientPhxCollider& c = *dynamic_.items[i].second;
        Hold(c, i);
        TakeDynamic(c, i);
        if (dynGridBuilt_) {
            dynGrid_.Place(dynAreas_[i], i, dynMasks_[i]);
        }
    }
    if (dynGridBuilt_) {
        dynGrid_.Build();
    }
    if (changeSeen_) {
        changeSeen_ = false;
        std::fill(changedAt_.begin(), changedAt_.end(), 0);
    }
    changedAt_.resize(nd, 0);
    dynQueued_.resize(nd, 0);
}

void ClientPhxColliderWorld::Hold(ClientPhxCollider& c, std::size_t slot) {
    // Written only when it differs: a steady frame leaves the colliders' memory clean.
    if (c.world_ != this) {
        Adopt(c, slot);
    } else if (c.slot_ != slot) {
        c.slot_ = static_cast<std::uint32_t>(slot);
    }
}



void ClientPhxColliderWorld::ColliderChanging(ClientPhxCollider& c) {
    if (!inContacts_) {
        return; // the next pass takes every collider as it is then
    }
    const std::size_t i = c.slot_;
    if (i < dynamic_.items.size() && dynamic_.items[i].second.get() == &c) {
        if (dynGridBuilt_) {
            KeepSkippedMarks(i);
        }
        changedAt_[i] = passed_;
        changeSeen_ = true;
        if (dynQueued_[i] == 0) {
            dynQueued_[i] = 1;
            changedDyn_.push_back(static_cast<std::uint32_t>(i));
        }
    } else if (i < static_.items.size() && static_.items[i].second.get() == &c) {
        if (std::find(changedStatic_.begin(), changedStatic_.end(), i) == changedStatic_.end()) {
            changedStatic_.push_back(static_cast<std::uint32_t>(i));
        }
    }
}

void ClientPhxColliderWorld::KeepSkippedMarks(std::size_t c) {
    // The loop over every pair visits a dynamic pair twice a frame, first from its earlier collider; the first
    // visit marks it as tested when the masks and tiles pass, so the second tests nothing. The cells leave out
    // pairs that cannot touch, marks and all: that is the same until one side changes between the two visits,
    // so before it does, the pairs between their visits get the mark the first one would have left, from the
    // state that visit saw (unchanged since, or marked at that change already).
    const std::size_t nd = dynamic_.items.size();
    ClientPhxCollider& a = *dynamic_.items[c].second;
    for (std::size_t o = 0; o < nd; ++o) {
        const std::size_t lo = std::min(c, o), hi = std::max(c, o);
        const std::uint64_t first = lo * nd + hi, second = hi * nd + lo;
        if (o == c || first >= passed_ || second < passed_ || changedAt_[lo] > first || changedAt_[hi] > first) {
            continue;
        }
        ClientPhxCollider& b = *dynamic_.items[o].second;
        if (ClientPhxColliderUtil::CheckCollisionMask(a, b) && !(a.IsStaticTile && b.IsStaticTile) &&
            ClientPhxColliderUtil::CheckTiles(a, b)) {
            a.AddChecked(b.key_);
            b.AddChecked(a.key_);
        }
    }
}

bool ClientPhxColliderWorld::TakeChanges() {
    if (changedDyn_.empty() && changedStatic_.empty()) {
        return false;
    }
    for (std::uint32_t i : changedDyn_) {
        dynQueued_[i] = 0;
        TakeDynamic(*dynamic_.items[i].second, i);
        if (dynGridBuilt_) {
            dynGrid_.Move(i, dynAreas_[i], dynMasks_[i]);
        }
    }
    changedDyn_.clear();
    for (std::uint32_t i : changedStatic_) {
        RefreshStaticRec(i);
        staticGrid_.Move(i, AreaOf(ExtentOf(*static_.items[i].second), ColliderCellGrid::Edges::Placed));
        staticDirty_ = true; // the next Update places every static collider afresh
    }
    changedStatic_.clear();
    return true;
}

void ClientPhxColliderWorld::TakeDynamic(const ClientPhxCollider& d, std::size_t di) {
    const Extent x = ExtentOf(d);
    Area a = AreaOf(x);
    // Two static-tile colliders meet by their tiles, not their shapes; against static ones too.
    a.wide = a.wide || d.isStaticTile_;
    dynAreas_[di] = a;
    dynMasks_[di] = {d.mask_, d.collisionMask_};
    Outer& o = dynOuters_[di];
    o = Outer{};
    o.mask = d.mask_;
    o.collide = d.collisionMask_;
    o.sphere = d.ColliderShape() == ClientPhxCollider::Shape::Sphere;
    if (o.sphere) {
        o.centre = d.Ball().center;
        o.radius = d.Ball().radius;
    }
    o.reach = ClientPhxColliderUtil::ReachOf(d);
    o.area = a;
    o.staticArea = AreaOf(x, ColliderCellGrid::Edges::Query);
    o.staticArea.wide = o.staticArea.wide || d.isStaticTile_;
}

void ClientPhxColliderWorld::EndFrame(const Table& t) {
    // Update of a collider that met nothing since the last one and has no exit listener changes nothing, so
    // only the others are stepped, in table order; the first line tells which. An exit handler may touch a
    // collider further on: it is read when its turn comes.
    const auto& items = t.items;
    for (std::size_t i = 0; i < items.size() && started_; ++i) {
        Prefetch(items, i + 2 * kAhead, 0, 1);
        if (i + kAhead < items.size() && NeedsUpdate(*items[i + kAhead].second)) {
            Prefetch(items, i + kAhead, 1);
        }
        ClientPhxCollider& c = *items[i].second;
        if (NeedsUpdate(c)) {
            c.Update();
        }
    }
}

bool ClientPhxColliderWorld::Meet(ClientPhxCollider& d, ClientPhxCollider& other) {
    d.OnCollide(other);
    other.OnCollide(d);
    return started_;
}

void ClientPhxColliderWorld::RunContacts() {
    // 3. Contact tests. The tables do not change during this step: additions and removals are queued. Each
    // dynamic collider's partners are listed when its turn comes, and what follows of the list is listed again
    // when a handler changed a collider, so each pair is met where its colliders are when the loop over every
    // pair would reach it.
    const std::size_t nd = dynamic_.items.size();
    const std::size_t ns = static_.items.size();
    BuildDynamicAreas();
    inContacts_ = true;
    for (std::size_t di = 0; di < nd; ++di) {
        Prefetch(dynamic_.items, di + kAhead);
        ClientPhxCollider& d = *dynamic_.items[di].second;
        passed_ = di * nd;
        Outer o = dynOuters_[di];
        // The static colliders whose cells d's box shares, and those without a place; every one for a
        // collider that has none itself.
        auto listStatics = [&] {
            if (!o.staticArea.wide) {
                staticGrid_.Gather(o.staticArea, staticCandidates_);
            }
            return o.staticArea.wide ? nullptr : &staticCandidates_;
        };
        Partners statics{listStatics(), ns};
        for (std::size_t si = 0; statics.Next(si);) {
            const StaticRec& r = staticRecs_[si];
            // CheckCollide(S, D): masks, then tiles, then the once-per-frame step and the shapes.
            if ((r.collisionMask & o.mask) == 0 || (r.mask & o.collide) == 0) {
                continue;
            }
            if (r.key == d.key_) {
                continue;
            }
            if (r.tile && d.isStaticTile_) {
                if (!ClientPhxColliderUtil::CheckCollide(*static_.items[si].second, d)) {
                    continue;
                }
            } else {
                if (r.tile) {
                    if (!ClientPhxColliderUtil::TileNear(r.area, o.reach)) {
                        continue;
                    }
                } else if (d.isStaticTile_ &&
                           !ClientPhxColliderUtil::CheckTiles(*static_.items[si].second, d)) {
                    continue;
                }
                // Marks made by other callers this frame are honoured; this pass makes none, since it visits
                // each static-dynamic pair once a frame anyway.
                if ((r.marked && static_.items[si].second->ContainsChecked(d.key_)) ||
                    (d.touched_ && d.ContainsChecked(r.key))) {
                    continue;
                }
                const bool touches =
                    r.box && o.sphere
                        ? BoxSphere(r.mn, r.mx, o.centre, o.radius)
                        : ClientPhxColliderUtil::CheckShapes(*static_.items[si].second, d);
                if (!touches) {
                    continue;
                }
            }
            if (!Meet(d, *static_.items[si].second)) {
                return;
            }
            if (TakeChanges()) {
                o = dynOuters_[di];
                statics.Relist(listStatics());
            }
        }
        auto listDynamics = [&] {
            const bool gathered = dynGridBuilt_ && !o.area.wide;
            if (gathered) {
                dynGrid_.Gather(o.area, dynCandidates_, {o.mask, o.collide});
            }
            return gathered ? &dynCandidates_ : nullptr;
        };
        Partners dynamics{listDynamics(), nd};
        for (std::size_t ei = 0; dynamics.Next(ei);) {
            // CheckCollide(E, D) begins with the masks, and a pair they rule out has no other effect.
            if (!dynMasks_[ei].Meet({o.mask, o.collide})) {
                continue;
            }
            ClientPhxCollider& e = *dynamic_.items[ei].second;
            if (e.key_ == d.key_) {
                continue;
            }
            passed_ = di * nd + ei + 1;
            if (!ClientPhxColliderUtil::CheckCollide(e, d)) {
                continue;
            }
            if (!Meet(d, e)) {
                return;
            }
            if (TakeChanges()) {
                o = dynOuters_[di];
                dynamics.Relist(listDynamics());
            }
        }
    }
    inContacts_ = false; // exit handlers' changes are taken at the next pass
    // 4. End of frame.
    EndFrame(dynamic_);
    EndFrame(static_);
}

} // namespace skarn
