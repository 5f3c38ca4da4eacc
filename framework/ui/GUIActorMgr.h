#pragma once
// The manager of 3D objects shown over the interface; an empty placeholder in its GUI-root slot until that
// module fills it in. Main thread only.
namespace orn {

class GUIActorMgr {
public:
    virtual ~GUIActorMgr() = default;
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnGUI() {}
    virtual void Shutdown() {}
};

} // namespace orn
