/*
 * Finds contacts between dynamic colliders and both static and dynamic ones, and notifies both
 * sides. Additions and removals only enter queues; Update applies them, refreshes a flat copy of
 * the static colliders, then runs the tests. Tile buckets by column and row narrow the static
 * colliders worth testing for each dynamic one. Notifications may call back into this class, so
 * the tables stay fixed during the tests and a destroy request is put off until they end.
 */
#include "game/battle/actors/ClientPhxColliderWorld.h"

#include <algorithm>
#include <bit>

#include "framework/core/log/Logger.h"
#include "game/battle/actors/ClientPhxColliderUtil.h"

namespace skarn {

namespace {
// The box-sphere rule of ClientPhxColliderUtil over a box's corners.
bool BoxSphere(eng::Vector3 mn, eng::Vector3 mx, eng::Vector3 c, float r) {
    auto axis = [](float v, float lo, float hi) {
        const float d = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        return d * d;
    };
    // Squared distance from the centre to the box, 0 on an axis where the centre lies within the
    // range. With a box from 0 to 2 on all axes, a centre at (3, 1, 1) and radius 1, the sum is 1
    // and 1 <= 1 holds, so merely touching counts.
    return axis(c.x, mn.x, mx.x) + axis(c.y, mn.y, mx.y) + axis(c.z, mn.z, mx.z) <= r * r;
}
} // namespace

// Erases in place to keep the table order, which decides the order of notifications, and then
// renumbers the items that moved down. Removing A from A, B, C leaves B at 0 and C at 1.
bool ClientPhxColliderWorld::Table::Remove(const std::string& id) {
    auto it = index.find(id);
    if (it == index.end()) {
        return false;
    }
    const std::size_t at = it->second;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
    index.erase(it);
    for (std::size_t i = at; i < items.size(); ++i) {
        index[items[i].first] = i;
    }
    return true;
}

// The id must not be in the table yet: emplace would keep the old index while a second item was
// appended. Update checks Has first.
void ClientPhxColliderWorld::Table::Add(const std::string& id, Ptr c) {
    index.emplace(id, items.size());
    items.emplace_back(id, std::move(c));
}

// The queues are left alone, so colliders added before the start go live in the first Update.
void ClientPhxColliderWorld::OnStart() {
    static_.Clear();
    dynamic_.Clear();
    staticDirty_ = true;
    started_ = true;
}

void ClientPhxColliderWorld::OnDestroy() {
    started_ = false;
    // A notification may have led here while RunContacts still walks the tables, and clearing them
    // now could free the collider that is being notified. The cleared started_ stops the walk, and
    // Update calls this again afterwards.
    if (inUpdate_) {
        destroyPending_ = true;
        return;
    }
    static_.Clear();
    dynamic_.Clear();
    staticRecs_.clear();
    retired_.clear();
    started_ = false;
}

// Numbers ids 0, 1, 2 and so on in the order they are first seen. An id keeps its number for good
// and has the same one in both tables, so a re-added collider gets its predecessor's key.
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
    // A second addition under a waiting id replaces the first one in its place. The static queue
    // differs: it keeps both, and Update then takes the first.
    for (auto& [qid, qc] : toAddDynamic_) {
        if (qid == id) {
            orn::Logger::LogError("add duplicate dynamic collider:{0}", id);
            qc = std::move(collider);
            return;
        }
    }
    toAddDynamic_.emplace_back(id, std::move(collider));
}

// Update handles removals before additions, so a removal and an addition of the same id queued in
// one frame replace the collider.
void ClientPhxColliderWorld::RemoveStaticCollider(const std::string& id) { toRmStatic_.push_back(id); }
void ClientPhxColliderWorld::RemoveDynamicCollider(const std::string& id) { toRmDynamic_.push_back(id); }

// Cancels the addition when this very collider is still waiting. A queued removal would run before
// the addition and miss it, or would hit another live collider with the same id.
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

// Looks at live colliders only, static ones first; a queued collider is not found until an Update
// has added it.
ClientPhxCollider* ClientPhxColliderWorld::GetCollider(const std::string& id) const {
    if (auto it = static_.index.find(id); it != static_.index.end()) {
        return static_.items[it->second].second.get();
    }
    if (auto it = dynamic_.index.find(id); it != dynamic_.index.end()) {
        return dynamic_.items[it->second].second.get();
    }
    return nullptr;
}

void ClientPhxColliderWorld::Purge(int key) {
    for (auto* t : {&static_, &dynamic_}) {
        for (auto& [id, c] : t->items) {
            c->Forget(key);
        }
    }
}

// The buckets hold table positions, so any addition or removal makes them stale. Only the tile
// flag and area are filled in here; RefreshStaticRecs must follow to supply masks, keys and boxes.
void ClientPhxColliderWorld::RebuildStaticRecs() {
    staticRecs_.clear();
    staticRecs_.resize(static_.items.size());
    byColumn_.clear();
    byRow_.clear();
    untiled_.clear();
    // One bit per collider, rounded up to whole words: 65 colliders need (65 + 63) / 64 = 2 words.
    candidateBits_.assign((static_.items.size() + 63) / 64, 0);
    candidates_.clear();
    candidates_.reserve(static_.items.size());
    for (std::uint32_t i = 0; i < static_.items.size(); ++i) {
        const ClientPhxCollider& c = *static_.items[i].second;
        const TileRect& a = c.TileArea;
        staticRecs_[i].tile = c.IsStaticTile;
        staticRecs_[i].area = a;
        // Widened before subtracting, so that far-apart corners cannot overflow an int.
        const long long w = static_cast<long long>(a.RT.x) - a.LB.x;
        const long long h = static_cast<long long>(a.RT.y) - a.LB.y;
        // Inverted or very large rectangles go to the list that is always a candidate. This bounds
        // the number of bucket entries and ensures that the loops below reach their end value.
        if (!c.IsStaticTile || w < 0 || h < 0 || w > 4096 || h > 4096) {
            untiled_.push_back(i);
            continue;
        }
        // Both ends are included: LB.x 3 and RT.x 5 fill columns 3, 4 and 5. The test comes before
        // the increment, so x cannot overflow even when RT.x is the largest int.
        for (int x = a.LB.x;; ++x) {
            byColumn_[x].push_back(i);
            if (x == a.RT.x) break;
        }
        for (int y = a.LB.y;; ++y) {
            byRow_[y].push_back(i);
            if (y == a.RT.y) break;
        }
    }
    staticDirty_ = false;
}

void ClientPhxColliderWorld::Update() {
    if (!started_) {
        return;
    }
    retired_.clear();
    // 1. Removals; each removed key leaves every live collider's contacts.
    if (!toRmStatic_.empty() || !toRmDynamic_.empty()) {
        std::vector<int> purged;
        for (const auto& id : toRmStatic_) {
            if (auto it = static_.index.find(id); it != static_.index.end()) {
                // The key has to be read before Remove drops the table's pointer to the collider.
                purged.push_back(static_.items[it->second].second->key_);
                static_.Remove(id);
                staticDirty_ = true;
            }
        }
        toRmStatic_.clear();
        for (const auto& id : toRmDynamic_) {
            if (auto it = dynamic_.index.find(id); it != dynamic_.index.end()) {
                purged.push_back(dynamic_.items[it->second].second->key_);
                dynamic_.Remove(id);
            }
        }
        toRmDynamic_.clear();
        // Purging comes before the additions, because a replacement under the same id has the same
        // key and would otherwise be met by contacts left over from the old collider.
        for (int k : purged) {
            Purge(k);
        }
    }
    // 2. Additions; a live id keeps its collider.
    if (!toAddStatic_.empty()) {
        for (auto& [id, c] : toAddStatic_) {
            if (!static_.Has(id)) {
                static_.Add(id, std::move(c));
                staticDirty_ = true;
            }
        }
        toAddStatic_.clear();
    }
    if (!toAddDynamic_.empty()) {
        for (auto& [id, c] : toAddDynamic_) {
            if (!dynamic_.Has(id)) {
                dynamic_.Add(id, std::move(c));
            }
        }
        toAddDynamic_.clear();
    }
    // Masks, shapes and tile rectangles may change after a collider was queued: the flat copy is refreshed
    // every frame (cheap next to the tests), and the buckets rebuilt when a tile rectangle moved.
    if (staticDirty_ || RefreshStaticRecs()) {
        RebuildStaticRecs();
        RefreshStaticRecs();
    }
    // Covers just the step that sends notifications, where OnDestroy must not clear the tables.
    inUpdate_ = true;
    RunContacts();
    inUpdate_ = false;
    if (destroyPending_) {
        destroyPending_ = false;
        OnDestroy();
    }
}

// Copies the fields the tests need and tells whether a tile flag or rectangle differs from the one
// the buckets were built with. The copying goes on after a difference is found.
bool ClientPhxColliderWorld::RefreshStaticRecs() {
    bool moved = false;
    for (std::size_t i = 0; i < static_.items.size(); ++i) {
        const ClientPhxCollider& s = *static_.items[i].second;
        StaticRec& r = staticRecs_[i];
        if (r.tile != s.IsStaticTile || !(r.area.LB == s.TileArea.LB) || !(r.area.RT == s.TileArea.RT)) {
            moved = true;
        }
        r.mask = s.Mask;
        r.collisionMask = s.CollisionMask;
        r.tile = s.IsStaticTile;
        r.box = s.ColliderShape() == ClientPhxCollider::Shape::AABB;
        r.marked = !s.checkedFlags_.Empty();
        r.key = s.key_;
        r.area = s.TileArea;
        if (r.box) {
            const eng::Bounds& b = static_cast<const ClientAABBPhxCollider&>(s).Bounds;
            r.mn = b.min();
            r.mx = b.max();
        }
    }

    return moved;
}

void ClientPhxColliderWorld::GatherCandidates(const orn::Int2& tile, int reachX, int reachY) {
    // A bit per static collider; reading the words in order gives the candidates in table order, which
    // decides the order of notifications.
    auto take = [this](const std::vector<std::uint32_t>& list) {
        for (std::uint32_t i : list) {
            // Collider 70 sets bit 6 of word 1 and is read back below as 1 * 64 + 6. A collider
            // listed in several columns and rows sets the same bit again, so it becomes a
            // candidate once.
            candidateBits_[i >> 6] |= std::uint64_t{1} << (i & 63);
        }
    };
    take(untiled_);
    // A static-tile collider is rejected only when it is beyond the reach along both axes: every one within
    // the reach along x (its columns) or along y (its rows) is a candidate.
    for (long long x = static_cast<long long>(tile.x) - reachX; x <= static_cast<long long>(tile.x) + reachX; ++x) {
        if (auto it = byColumn_.find(static_cast<int>(x)); it != byColumn_.end()) {
            take(it->second);
        }
    }
    for (long long y = static_cast<long long>(tile.y) - reachY; y <= static_cast<long long>(tile.y) + reachY; ++y) {
        if (auto it = byRow_.find(static_cast<int>(y)); it != byRow_.end()) {
            take(it->second);
        }
    }
    candidates_.clear();
    for (std::size_t w = 0; w < candidateBits_.size(); ++w) {
        std::uint64_t bits = candidateBits_[w];
        // Cleared while reading, so the next dynamic collider starts with an empty set.
        candidateBits_[w] = 0;
        while (bits != 0) {
            candidates_.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<std::size_t>(std::countr_zero(bits))));
            // Drops the lowest set bit: binary 1100 becomes 1000.
            bits &= bits - 1;
        }
    }
}

void ClientPhxColliderWorld::RunContacts() {
    // 3. Contact tests. The tables do not change during this step: additions and removals are queued.
    const std::size_t nd = dynamic_.items.size();
    const std::size_t ns = static_.items.size();
    for (std::size_t di = 0; di < nd; ++di) {
        ClientPhxCollider& d = *dynamic_.items[di].second;
        const int dMask = d.Mask;
        const int dCollide = d.CollisionMask;
        const auto* dSphere = d.ColliderShape() == ClientPhxCollider::Shape::Sphere
                                  ? static_cast<const ClientSpherePhxCollider*>(&d)
                                  : nullptr;
        // Candidates from the tile buckets when the reach is known and bounded; else every static collider.
        const ClientPhxColliderUtil::TileReach dReach = ClientPhxColliderUtil::ReachOf(d);
        // The limit keeps the bucket walk short; at most 127 columns and 127 rows are looked up
        // for one collider.
        const bool bucketed = dReach.valid && !d.IsStaticTile && dReach.reachX < 64 && dReach.reachY < 64;
        if (bucketed) {
            GatherCandidates(dReach.tile, dReach.reachX, dReach.reachY);
        }
        const std::size_t nc = bucketed ? candidates_.size() : ns;
        for (std::size_t ci = 0; ci < nc; ++ci) {
            const std::size_t si = bucketed ? candidates_[ci] : ci;
            const StaticRec& r = staticRecs_[si];
            // CheckCollide(S, D): masks, then tiles, then the once-per-frame step and the shapes.
            if ((r.collisionMask & dMask) == 0 || (r.mask & dCollide) == 0) {
                continue;
            }
            // Equal keys mean the same id is live in both tables, and such a pair is never tested.
            if (r.key == d.key_) {
                continue;
            }
            if (r.tile && d.IsStaticTile) {
                if (!ClientPhxColliderUtil::CheckCollide(*static_.items[si].second, d)) {
                    continue;
                }
            } else {
                if (r.tile) {
                    if (!ClientPhxColliderUtil::TileNear(r.area, dReach)) {
                        continue;
                    }
                } else if (d.IsStaticTile && !ClientPhxColliderUtil::CheckTiles(*static_.items[si].second, d)) {
                    continue;
                }
                // Marks made by other callers this frame are honoured; this pass makes none, since it visits
                // each static-dynamic pair once a frame anyway.
                if ((r.marked && static_.items[si].second->ContainsChecked(d.key_)) || d.ContainsChecked(r.key)) {
                    continue;
                }
                // The common box and sphere pair uses the flat copy's corners. The sphere is read
                // afresh for each test, so a notification that moves it affects the tests that
                // follow.
                const bool touches = r.box && dSphere != nullptr
                                         ? BoxSphere(r.mn, r.mx, dSphere->Sphere.center, dSphere->Sphere.radius)
                                         : ClientPhxColliderUtil::CheckShapes(*static_.items[si].second, d);
                if (!touches) {
                    continue;
                }
            }
            ClientPhxCollider& s = *static_.items[si].second;
            d.OnCollide(s);
            s.OnCollide(d);
            // Either notification may have destroyed the world; returning here also skips the
            // end-of-frame updates.
            if (!started_) {
                return;
            }
        }
        // Runs over the whole table rather than from di + 1, so two dynamic colliders meet twice
        // in a frame, with their roles swapped the second time.
        for (std::size_t ei = 0; ei < nd; ++ei) {
            ClientPhxCollider& e = *dynamic_.items[ei].second;
            if (e.key_ == d.key_) {
                continue;
            }
            if (ClientPhxColliderUtil::CheckCollide(e, d)) {
                d.OnCollide(e);
                e.OnCollide(d);
                if (!started_) {
                    return;
                }
            }
        }
    }
    // 4. End of frame.
    for (std::size_t i = 0; i < dynamic_.items.size() && started_; ++i) {
        dynamic_.items[i].second->Update();
    }
    for (std::size_t i = 0; i < static_.items.size() && started_; ++i) {
        static_.items[i].second->Update();
    }
}

} // namespace skarn
