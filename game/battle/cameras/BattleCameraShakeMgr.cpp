/*
 * Loads the shake presets asynchronously and turns shake events into calls on a CameraShake
 * component. The events are subscribed only after the presets were copied into dic_, so a request
 * never meets a half-filled table. The owning camera calls Update after placing itself, and
 * Destroy gives back the asset, the subscription and the scene object.
 */
#include "game/battle/cameras/BattleCameraShakeMgr.h"

#include <cmath>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "game/battle/cameras/CameraSupport.h"
#include "game/battle/render/BattleCameraEvents.h"
#include "game/data/KVConfTable.h"
#include "platform/engine/scene/SceneObject.h"

namespace skarn {

namespace {

using Handler = orn::EventMgr::EventHandler;

// A range that is not a positive finite number, or a ratio that is not finite, keeps the script's default.
void ReadRange(CameraShake& s) {
    const auto conf = KVConfTable::Conf();
    if (!conf) return;
    const float range = conf->battle_conf.screen_shake_range;
    const float ratio = conf->battle_conf.screen_shake_ratio_min;
    if (std::isfinite(range) && range > 0) s.ShakeRange = range;
    if (std::isfinite(ratio)) s.ShakeRatioMin = ratio;
}

} // namespace

BattleCameraShakeMgr::BattleCameraShakeMgr(eng::Transform* camTrans) : handlers_(&cam::Bus) {
    Init(camTrans);
}

BattleCameraShakeMgr::~BattleCameraShakeMgr() {
    Destroy();
}

void BattleCameraShakeMgr::Init(eng::Transform* camTrans) {
    // The component lives on an object of its own and is only told the camera's transform, so
    // Destroy can remove it without touching the camera.
    eng::SceneObject* go = eng::SceneObject::Create("camera_shake");
    CameraShake* shake = go->AddComponent<CameraShake>();
    ReadRange(*shake);
    shake->catchedCamTrans = camTrans;
    shake_ = shake;
    dic_.clear();
    // The answer may come after this manager is freed; the weak pointer turns null then, and
    // destroyed_ covers a manager that was stopped but still exists.
    eng::Weak<BattleCameraShakeMgr> self(this);
    orn::IAssetSource::Current().GetAssetAsync(
        CameraShakeDataBase::ASSET_NAME, [self](const std::string& name, orn::IAssetHandle* h, int err) {
            BattleCameraShakeMgr* m = self.Get();
            if (m == nullptr || m->destroyed_) return; // nobody keeps it: no reference taken
            m->OnLoadDataBaseFinish(name, h, err);
        });
}

void BattleCameraShakeMgr::OnLoadDataBaseFinish(const std::string& name, orn::IAssetHandle* assetRef,
                                                int error) {
    auto* db =
        assetRef != nullptr && error == 0 ? dynamic_cast<CameraShakeDataBase*>(assetRef->Asset()) : nullptr;
    // Being registered means an earlier load succeeded. A further answer is dropped without a log,
    // which keeps it to one AddRef for the one Release.
    if (db == nullptr || handlers_) {
        if (db == nullptr) orn::Logger::LogError("load asset failed: {0}", name);
        return;
    }
    assetRef_ = assetRef;
    assetRef_->AddRef();
    dataBaseAsset_ = db;
    for (const CameraShakeData& d : db->List)
        dic_.emplace(d.Key, d); // a repeated key keeps its first preset
    handlers_.Register(
        {{BattleCameraShakeEvent::NAME, Handler::Bind<&BattleCameraShakeMgr::OnCameraShake>(this)}});
}

// The pointer leads into dic_ and is valid only until Destroy or Init clears the table.
const CameraShakeData* BattleCameraShakeMgr::Find(const std::string& key) const {
    const auto it = dic_.find(key);
    return it != dic_.end() ? &it->second : nullptr;
}

void BattleCameraShakeMgr::OnCameraShake(const orn::Event& e) {
    const auto* ev = dynamic_cast<const BattleCameraShakeEvent*>(&e);
    CameraShake* shake = shake_.Get();
    if (ev == nullptr || shake == nullptr) return;
    // An unknown key is ignored without a log.
    if (const CameraShakeData* d = Find(ev->Key)) shake->ReceiveShake(*d, ev->Pos, ev->Magnitude);
}

void BattleCameraShakeMgr::Update() {
    if (CameraShake* s = shake_.Get()) s->StepFromPlaced();
}

void BattleCameraShakeMgr::Destroy() {
    destroyed_ = true;
    if (assetRef_ != nullptr) {
        assetRef_->Release();
        // Cleared so that the destructor, running Destroy again after an explicit call, does not
        // release the reference twice.
        assetRef_ = nullptr;
    }
    handlers_.Unregister();
    if (CameraShake* s = shake_.Get())
        if (eng::SceneObject* go = s->sceneObject()) eng::Destroy(go);
    shake_.Reset();
    dic_.clear();
    dataBaseAsset_.Reset();
}

} // namespace skarn
