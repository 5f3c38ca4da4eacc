#pragma once
// The music manager; here only its life-cycle calls.
// - Main thread only; owned by GameMgr.

namespace orn {

class MusicMgr {
public:
    virtual ~MusicMgr() = default;
    virtual void Start() {}
    virtual void Update() {}
    virtual void Shutdown() {}
};

} // namespace orn
