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
    bits_ |= bit_;
    return id;
}

void ClientPhxCollider::Notice::Unsubscribe(int id) {
    for (std::size_t i = 0; i < handlers_.size(); ++i) {
        if (handlers_[i].first == id && handlers_[i].second) {
            if (--live_ == 0) {
                bits_ &= static_cast<std::uint8_t>(~bit_);
            }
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

ClientPhxCollider::ClientPhxCollider(std::string id, Shape shape) : shape_(shape), id_(std::move(id)) {
    if (shape == Shape::Sphere) {
        geom_.sphere = ColliderSphereShape{};
    }
}

void ClientPhxCollider::CatchUp() const {
    if (world_ != nullptr && purgeSeen_ != world_->purgeGeneration_) {
        // The forgetting is owed already, so a const look sees the contacts as they are; colliders are only
        // ever made non-const (make_shared).
        world_->CatchUp(const_cast<ClientPhxCollider&>(*this));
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
        geom_.box.center = c;
    } else {
        geom_.sphere.center = c;
    }
}

eng::Vector3 ClientPhxCollider::GetSize() const {
    if (shape_ == Shape::AABB) {
        return geom_.box.size();
    }
    const float d = 2.0f * geom_.sphere.radius;
    return eng::Vector3(d, d, d);
}

eng::Vector3 ClientPhxCollider::GetCenter() const {
    return shape_ == Shape::AABB ? geom_.box.center : geom_.sphere.center;
}

void ClientPhxCollider::OnCollide(ClientPhxCollider& other) {
    const int k = other.key_;
    touched_ = true;
    if (!tempFlags_.Insert(k)) { // before the handlers, so a re-entrant notice of the pair stays single
        return;
    }
    CatchUp();
    // The subscriber bits sit in the first line: a notice nobody listens to costs no look at its handlers.
    if (flags_.Insert(k)) {
        flagsTop_ = std::max(flagsTop_, k);
        partners_.push_back(other.weak_from_this());
        if ((subscribed_ & kEnter) != 0) {
            OnCollideEnterEvent.Raise(other);
        }
    } else if ((subscribed_ & kStay) != 0) {
        OnCollideStayEvent.Raise(other);
    }
}

void ClientPhxCollider::Update() {
    if ((subscribed_ & kExit) != 0) {
        CatchUp();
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
    touched_ = false;
}

void ClientPhxCollider::Forget(int key) {
    CatchUp();
    const int at = flags_.Erase(key);
    if (at >= 0) {
        partners_.erase(partners_.begin() + at);
    }
    if (flags_.Empty()) {
        flagsTop_ = -1;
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
