#pragma once
// The process-wide dispatcher of animation events: event name -> listeners in registration order.
// - Main thread only. Listeners are shared: the owner keeps its own handle and unregisters in its
//   OnDestroy; a listener whose target has died stays registered (and is skipped) until then.
// - Emit calls every listener registered when it began, once, in order, even when some are unregistered
//   meanwhile; one registered during an emission hears the next one. Nothing throws out of Emit, and a
//   steady Emit allocates nothing (one reused copy buffer per nesting depth).
// - An emission is an application call: an actor or component a listener removes is freed once the
//   outermost call returns.
#include <any>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/core/scene/AnimationEventListener.h"
#include "framework/core/containers/OrderedMap.h"

namespace orn {

class AnimationEventDispatcher {
public:
    using ListenerPtr = std::shared_ptr<AnimationEventListener>;

    static AnimationEventDispatcher& Instance();

    // An unbound listener is not registered; the same listener under the same name is kept once.
    void Register(std::string_view eventName, const ListenerPtr& listener);
    // Drops the name when its last listener leaves.
    void UnRegister(std::string_view eventName, const ListenerPtr& listener);
    void Emit(std::string_view eventName, AnimEventArgs args = {});

    bool HasEvent(std::string_view eventName) const { return funcs_.contains(eventName); }
    std::size_t ListenerCount(std::string_view eventName) const;
    // Forgets every registration (tests, restart).
    void Clear() { funcs_.clear(); }

private:
    using Listeners = OrderedMap<std::string, ListenerPtr>;
    OrderedMap<std::string, Listeners> funcs_;
    std::deque<std::vector<ListenerPtr>> buffers_; // one per nesting depth
    std::size_t depth_ = 0;
};

} // namespace orn
