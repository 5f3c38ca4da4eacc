#pragma once
// The animator-driven transition of a screen, carried on the screen's root object. Begin* set the
// animator's trigger and evaluate it once at once; the transition clips end by calling OnTransitionInEnd /
// OnTransitionOutEnd as animation events, which finish the transition at the end of that engine frame.
// - Main thread only. The animator on the same object is looked up on each use and enabled only while a
//   transition runs.
// - A request while Transiting logs "is transiting!" and is dropped with its callback.
#include <functional>

#include "platform/engine/scene/Component.h"

namespace orn {

class GUIFrameTransition : public eng::Behaviour {
public:
    using Callback = std::function<void()>;

    GUIFrameTransition();
    GUIFrameTransition(const GUIFrameTransition& o);

    bool Transiting() const { return transiting_; }
    void BeginTransitionIn(Callback cb);
    void BeginTransitionOut(Callback cb);

    // Animation events of the transition clips.
    void OnTransitionInEnd();
    void OnTransitionOutEnd();

private:
    void Begin(const char* trigger, Callback cb);
    void End(const char* trigger);
    void Finish();

    Callback callback_;
    bool transiting_ = false;
};

} // namespace orn
