#pragma once
// The sound manager; here only its life-cycle calls.
// - Main thread only; owned by GameMgr.

namespace orn {

class SoundMgr {
public:
    virtual ~SoundMgr() = default;
    virtual void Start() {}
    virtual void Update() {}
    virtual void Shutdown() {}
};

} // namespace orn
