#pragma once
// The scene manager (stage, map, camera and actors once its module fills it in); here only its life-cycle calls.
// - Main thread only; owned by GameMgr.

namespace orn {

class SceneMgr {
public:
    virtual ~SceneMgr() = default;
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnGUI() {}
    virtual void Shutdown() {}
};

} // namespace orn
