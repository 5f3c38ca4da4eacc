#include "game/battle/collision/ClientPhxCollider.h"

#include <algorithm>

#include "framework/core/log/Logger.h"
#include "game/battle/collision/ClientPhxColliderUtil.h"
#include "game/battle/collision/ClientPhxColliderWorld.h"

namespace skarn {

int ClientPhxCollider::Notice::Subscribe(Handler h) {
    const int id = nextId_++;
    handlers_.emplace_back(id, std::move(h));
    ++live_;
    return id;
}

void ClientPhxCollider::Notice::Unsubscribe(int id) {
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
        if (handlers_[i].first == id && handlers_[i].second) {
            --live_;
            if (depth_ > 0) {
                handlers_[i].second = nullptr; // the running dispatch skips it; compacted after
                tombstones_ = true;
            } else {
                handlers_.erase(handlers_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            return;
        }
    }
}

void ClientPhxCollider::Notice::Raise(ClientPhxCollider& other) {
    if (live_ == 0) {
        return;
    }
    ++depth_;
    const std::size_t n = handlers_.size(); // subscribers added by a handler wait for the next raise
    for (std::size_t i = 0; i < n; ++i) {
        if (!handlers_[i].second) {
            continue;
        }
        Handler h = handlers_[i].second; // the handler may unsubscribe itself
        try {
            h(other);
        } catch (const std::exception& e) {
            orn::Logger::LogException(e);
        } catch (...) {
            orn::Logger::LogError("collider handler threw");
        }
    }
    if (--depth_ == 0 && tombstones_) {
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [](const auto& p) { return !p.second; }),
                        handlers_.end());
        tombstones_ = false;
    }
}

void ClientPhxCollider::Changing() {
    if (world_ != nullptr) {
        world_->ColliderChanging(*this);
    }
}

void ClientPhxCollider::SetCenter(eng::Vector3 c) {
    Changing();
    if (shape_ == Shape::AABB) {
        static_cast<ClientAABBPhxCollider*>(this)->bounds_.center = c;
    } else {
        static_cast<ClientSpherePhxCollider*>(this)->sphere_.center = c;
    }
}

eng::Vector3 ClientPhxCollider::GetSize() const {
    if (shape_ == Shape::AABB) {
        return static_cast<const ClientAABBPhxCollider*>(this)->Bounds.size();
    }
    const float d = 2.0f * static_cast<const ClientSpherePhxCollider*>(this)->Sphere.radius;
    return eng::Vector3(d, d, d);
}

eng::Vector3 ClientPhxCollider::GetCenter() const {
    if (shape_ == Shape::AABB) {
        return static_cast<const ClientAABBPhxCollider*>(this)->Bounds.center;
    }
    return static_cast<const ClientSpherePhxCollider*>(this)->Sphere.center;
}

void ClientPhxCollider::OnCollide(ClientPhxCollider& other) {
    const int k = other.key_;
    if (!tempFlags_.Insert(k)) { // before the handlers, so a re-entrant notice of the pair stays single
        return;
    }
    if (flags_.Insert(k)) {
        partners_.push_back(other.weak_from_this());
        OnCollideEnterEvent.Raise(other);
    } else {
        OnCollideStayEvent.Raise(other);
    }
}

void ClientPhxCollider::Update() {
    if (OnCollideExitEvent.HasSubscribers()) {
        for (int k : flags_.Items()) {
            if (!tempFlags_.Contains(k)) {
                toRm_.push_back(k);
            }
        }
        for (int k : toRm_) {
            // Looked up at its turn: an earlier exit handler may have changed the contacts.
            const int at = flags_.IndexOf(k);
            auto other = at < 0 ? nullptr : partners_[static_cast<std::size_t>(at)].lock();
            if (other) {
                OnCollideExitEvent.Raise(*other);
            }
        }
        for (int k : toRm_) {
            Forget(k);
        }
        toRm_.clear();
    }
    tempFlags_.Clear();
    checkedFlags_.Clear();
}

void ClientPhxCollider::Forget(int key) {
    const int at = flags_.Erase(key);
    if (at >= 0) {
        partners_.erase(partners_.begin() + at);
    }
}

bool ClientPhxCollider::CheckCollide(const std::vector<std::shared_ptr<ClientPhxCollider>>& others) {
    for (const auto& o : others) {
        if (o && ClientPhxColliderUtil::CheckCollide(*this, *o)) {
            return true;
        }
    }
    return false;
}

} // namespace skarn
