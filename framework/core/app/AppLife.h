#pragma once
// Whether the application is being torn down, for code that reacts to its objects ending.
// - Main thread only.
namespace orn {

// True while App::Destroy runs: every manager and frame ends, by no one's fault.
bool AppDestroying();

} // namespace orn
