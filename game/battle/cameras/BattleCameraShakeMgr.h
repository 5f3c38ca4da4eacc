#pragma once
// The main camera's shake manager: a CameraShake on a scene object of its own, the presets of
// "camera_data_base.asset" by key, and the "BattleCameraShakeEvent" requests, heard once the asset loaded.
// - Main thread only. Made by the main camera's start and destroyed by its stop. Destroy releases the one
//   asset reference it took (the resource manager decides when to unload); a load answered after Destroy
//   takes no reference and changes nothing.
// - A failed load, or an asset of another kind, logs "load asset failed: camera_data_base.asset": no shake
//   plays in this camera's life.
#include <string>
#include <unordered_map>

#include "framework/core/events/HandlerSet.h"
#include "game/battle/cameras/CameraShake.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Transform;
}

namespace orn {
class Event;
class IAssetHandle;
} // namespace orn

namespace skarn {

class BattleCameraShakeMgr : public eng::Tracked {
public:
    explicit BattleCameraShakeMgr(eng::Transform* camTrans);
    ~BattleCameraShakeMgr() override;
    BattleCameraShakeMgr(const BattleCameraShakeMgr&) = delete;
    BattleCameraShakeMgr& operator=(const BattleCameraShakeMgr&) = delete;

    void Init(eng::Transform* camTrans);
    void OnLoadDataBaseFinish(const std::string& name, orn::IAssetHandle* assetRef, int error);
    void OnCameraShake(const orn::Event& e);
    // The shake step of a camera that placed itself this frame.
    void Update();
    void Destroy();

    // The presets are known and requests heard.
    bool IsReady() const { return handlers_.Registered(); }
    CameraShake* Shake() const { return shake_.Get(); }
    const CameraShakeData* Find(const std::string& key) const;

private:
    std::unordered_map<std::string, CameraShakeData> dic_;
    eng::Weak<CameraShakeDataBase> dataBaseAsset_;
    eng::Weak<CameraShake> shake_;
    orn::IAssetHandle* assetRef_ = nullptr;
    orn::HandlerSet handlers_;
    bool destroyed_ = false;
};

} // namespace skarn
