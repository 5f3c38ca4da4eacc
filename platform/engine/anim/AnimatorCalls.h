#pragma once
// Whether animators keep the list of their calls (Animator::calls()): on by default, for tests. A host that
// runs for long (the client) turns it off, or each animator's list grows with every call it gets.
// Main thread only.

namespace eng {

void SetAnimatorCallRecording(bool on);
bool AnimatorCallRecording();

} // namespace eng
