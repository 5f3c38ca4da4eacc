#include "game/battle/actors/ClientPhxColliderWorld.h"

#include "framework/core/log/Logger.h"
#include "game/battle/actors/ClientPhxColliderUtil.h"

namespace skarn {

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

void ClientPhxColliderWorld::Table::Add(const std::string& id, Ptr c) {
    index.emplace(id, items.size());
    items.emplace_back(id, std::move(c));
}

void ClientPhxColliderWorld::OnStart() {
    static_.Clear();
    dynamic_.Clear();
    staticDirty_ = true;
    started_ = true;
}

void ClientPhxColliderWorld::OnDestroy() {
    started_ = false;
    if (inUpdate_) {
        destroyPending_ = true;
        return;
    }
    static_.Clear();
    dynamic_.Clear();
    staticRecs_.clear();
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

void ClientPhxColliderWorld::RemoveStaticCollider(const std::string& id) { toRmStatic_.push_back(id); }
void ClientPhxColliderWorld::RemoveDynamicCollider(const std::string& id) { toRmDynamic_.push_back(id); }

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

void ClientPhxColliderWorld::RebuildStaticRecs() {
    staticRecs_.clear();
    staticRecs_.reserve(static_.items.size());
    for (const auto& [id, c] : static_.items) {
        staticRecs_.push_back(StaticRec{c->Mask, c->CollisionMask, c->IsStaticTile, c->TileArea});
    }
    staticDirty_ = false;
}

void ClientPhxColliderWorld::Update() {
    if (!started_) {
        return;
    }
    // 1. Removals; each removed key leaves every live collider's contacts.
    if (!toRmStatic_.empty() || !toRmDynamic_.empty()) {
        std::vector<int> purged;
        for (const auto& id : toRmStatic_) {
            if (auto it = static_.index.find(id); it != static_.index.end()) {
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
    if (staticDirty_) {
        RebuildStaticRecs();
    }
    // Masks and tile rectangles of static colliders may be set after they were queued; the flat copy is
    // refreshed for those that changed (cheap compared with the tests).
    for (std::size_t i = 0; i < static_.items.size(); ++i) {
        const ClientPhxCollider& s = *static_.items[i].second;
        StaticRec& r = staticRecs_[i];
        r.mask = s.Mask;
        r.collisionMask = s.CollisionMask;
        r.tile = s.IsStaticTile;
        r.area = s.TileArea;
    }

    inUpdate_ = true;
    RunContacts();
    inUpdate_ = false;
    if (destroyPending_) {
        destroyPending_ = false;
        OnDestroy();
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
        ClientPhxColliderUtil::TileReach reach;
        bool reachDone = false;
        for (std::size_t si = 0; si < ns; ++si) {
            const StaticRec& r = staticRecs_[si];
            // CheckCollide(S, D): masks, then tiles, then the once-per-frame step and the shapes.
            if ((r.collisionMask & dMask) == 0 || (r.mask & dCollide) == 0) {
                continue;
            }
            ClientPhxCollider& s = *static_.items[si].second;
            if (s.key_ == d.key_) {
                continue;
            }
            if (r.tile && d.IsStaticTile) {
                if (!ClientPhxColliderUtil::CheckCollide(s, d)) {
                    continue;
                }
            } else {
                if (r.tile) {
                    if (!reachDone) {
                        reach = ClientPhxColliderUtil::ReachOf(d);
                        reachDone = true;
                    }
                    if (!ClientPhxColliderUtil::TileNear(r.area, reach)) {
                        continue;
                    }
                } else if (d.IsStaticTile && !ClientPhxColliderUtil::CheckTiles(s, d)) {
                    continue;
                }
                if (s.ContainsChecked(d.key_) || d.ContainsChecked(s.key_)) {
                    continue;
                }
                s.AddChecked(d.key_);
                d.AddChecked(s.key_);
                if (!ClientPhxColliderUtil::CheckShapes(s, d)) {
                    continue;
                }
            }
            d.OnCollide(s);
            s.OnCollide(d);
            if (!started_) {
                return;
            }
        }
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
