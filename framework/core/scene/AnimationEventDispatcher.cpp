/*
 * Binds listeners to one named operation of a target and fans events out to them. Binding resolves
 * the name to a method descriptor once, so a later call needs only a liveness check, an argument
 * check and an indirect call. The dispatcher files listeners by event name, then by listener ID.
 * Emission walks a copy of that list, so a listener may register, unregister or emit again while
 * it runs.
 */
#include "framework/core/scene/AnimationEventDispatcher.h"

#include <cstring>
#include <exception>

#include "framework/core/app/DeferredFree.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sys/SysUtil.h"
#include "platform/engine/debug/Debug.h"

namespace orn {

// ---- listener

const AnimEventMethod* AnimEventClass::Find(std::string_view method) const {
    for (const AnimEventClass* c = this; c != nullptr; c = c->base) {
        for (std::size_t i = 0; i < c->count; ++i) {
            if (method == c->methods[i].name) return &c->methods[i];
        }
    }
    return nullptr;
}

void detail::WriteBindError(const char* text) {
    eng::Debug::LogError(text);
}

void AnimationEventListener::Bind(eng::Tracked* target, const AnimEventClass* cls,
                                  std::string_view methodName, std::any userData) {
    if (target == nullptr) {
        detail::WriteBindError("target is null");
        return;
    }
    if (methodName.empty()) {
        detail::WriteBindError("method name is null");
        return;
    }
    const AnimEventMethod* m = cls != nullptr ? cls->Find(methodName) : nullptr;
    if (m == nullptr) {
        detail::WriteBindError("method info is null");
        return;
    }
    // Fields are written only after all checks have passed, so a failed Bind on a new listener
    // leaves method_ null for Invoke and id_ empty for Register to reject.
    weakRef_ = target;
    method_ = m;
    userData_ = std::move(userData);
    // Serves as the dispatcher's map key, so it must not change while the listener is registered:
    // UnRegister looks the entry up by it.
    id_ = SysUtil::CreateGUID();
}

void AnimationEventListener::Invoke(AnimEventArgs args) const {
    if (method_ == nullptr) return;
    eng::Tracked* target = weakRef_.Get();
    if (target == nullptr) return;
    // Set userData counts as one more argument: two event arguments plus userData need an
    // operation of arity 3.
    const std::any* extra = userData_.has_value() ? &userData_ : nullptr;
    try {
        if (!method_->call(target, args, extra)) {
            Logger::LogError("animation event listener {0}: arguments do not match {1} (given {2})",
                             method_->name, method_->arity, args.size() + (extra != nullptr ? 1 : 0));
        }
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "animation event listener {0} failed", method_->name);
    } catch (...) {
        Logger::LogCurrentException("animation event listener failed");
    }
}

// ---- dispatcher

AnimationEventDispatcher& AnimationEventDispatcher::Instance() {
    static AnimationEventDispatcher instance;
    return instance;
}

void AnimationEventDispatcher::Register(std::string_view eventName, const ListenerPtr& listener) {
    if (!listener || listener->ID().empty()) return;
    Listeners& map = funcs_.try_emplace(eventName).first->second;
    map.insert_or_assign(listener->ID(), listener);
}

void AnimationEventDispatcher::UnRegister(std::string_view eventName, const ListenerPtr& listener) {
    if (!listener) return;
    Listeners* map = funcs_.try_get(eventName);
    if (map == nullptr) return;
    map->erase(listener->ID());
    // HasEvent tests only for the name, so an empty map must not stay behind.
    if (map->empty()) funcs_.erase(eventName);
}

std::size_t AnimationEventDispatcher::ListenerCount(std::string_view eventName) const {
    const Listeners* map = funcs_.try_get(eventName);
    return map != nullptr ? map->size() : 0;
}

void AnimationEventDispatcher::Emit(std::string_view eventName, AnimEventArgs args) {
    const Listeners* map = funcs_.try_get(eventName);
    if (map == nullptr) return;
    // An Emit made by a listener at depth 0 runs at depth 1 and fills buffers_[1], leaving the
    // outer list alone. Growing a deque at its end keeps references to its elements valid, which
    // the outer loop relies on.
    if (depth_ == buffers_.size()) buffers_.emplace_back();
    std::vector<ListenerPtr>& copy = buffers_[depth_];
    for (const auto& e : *map)
        copy.push_back(e.second);
    ++depth_;
    // Destroyed after `call`, so this depth's buffer stays reserved while that scope closes.
    // clear() drops the listeners but keeps the capacity.
    struct Unwind {
        AnimationEventDispatcher& d;
        std::vector<ListenerPtr>& buf;
        ~Unwind() {
            buf.clear();
            --d.depth_;
        }
    } unwind{*this, copy};
    AppCallScope call; // what a listener removes (its own actor) is freed once the outermost call returns
    for (const ListenerPtr& l : copy)
        l->Invoke(args);
}

} // namespace orn
