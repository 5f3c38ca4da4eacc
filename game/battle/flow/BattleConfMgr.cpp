/*
 * Requests the curve asset on construction, keeps one counted reference to it and gives out its
 * curve through a view that checks on each read that the asset is still alive. Destroy drops both,
 * and may run again from the destructor because the handle is nulled after its release.
 */
#include "game/battle/flow/BattleConfMgr.h"

#include "framework/core/assets/AssetSource.h"
#include "framework/core/log/Logger.h"
#include "platform/engine/assets/bundle/BundleAssets.h"

namespace skarn {

BattleCurves::BattleCurves(eng::CurveAsset* asset) : asset_(asset) {
    if (asset != nullptr) deadBlur_ = asset->Find("DeadBlur");
}

bool BattleCurves::IsAlive() const {
    const eng::CurveAsset* a = asset_.Get();
    // An asset marked for destruction counts as gone already, even while the weak pointer still
    // finds it.
    return a != nullptr && !a->IsDestroyPending() && deadBlur_ != nullptr;
}

const eng::AnimationCurve* BattleCurves::DeadBlur() const {
    return IsAlive() ? deadBlur_ : nullptr;
}

BattleConfMgr::BattleConfMgr() {
    Init();
}

BattleConfMgr::~BattleConfMgr() {
    Destroy();
}

void BattleConfMgr::Init() {
    // The load may answer after the manager's end, so the callback holds a weak pointer instead of
    // a plain this.
    eng::Weak<BattleConfMgr> self(this);
    orn::IAssetSource::Current().GetAssetAsync(
        ASSET_NAME, [self](const std::string& name, orn::IAssetHandle* h, int err) {
            BattleConfMgr* m = self.Get();
            if (m == nullptr || m->destroyed_) return; // nobody keeps it: no reference taken
            m->OnBattleCurvesLoaded(name, h, err);
        });
}

void BattleConfMgr::OnBattleCurvesLoaded(const std::string& name, orn::IAssetHandle* assetRef, int err) {
    if (err != 0 || assetRef == nullptr) {
        orn::Logger::LogError("load asset failed: {0}", name);
        return;
    }
    if (battleCurvesRef != nullptr) battleCurvesRef->Release();
    battleCurvesRef = assetRef;
    battleCurvesRef->AddRef();
    auto* curve = dynamic_cast<eng::CurveAsset*>(assetRef->Asset());
    // Cleared before the class check, so an unsuitable asset leaves no view of the previous one
    // behind.
    battleCurves_.reset();
    if (curve != nullptr && curve->Find("DeadBlur") != nullptr)
        battleCurves_ = std::make_unique<skarn::BattleCurves>(curve);
}

bool BattleConfMgr::IsReady() const {
    return battleCurves_ != nullptr && battleCurves_->IsAlive();
}

const eng::AnimationCurve* BattleConfMgr::DeadBlurCurve() const {
    return battleCurves_ != nullptr ? battleCurves_->DeadBlur() : nullptr;
}

void BattleConfMgr::Destroy() {
    destroyed_ = true;
    if (battleCurvesRef != nullptr) {
        battleCurvesRef->Release();
        battleCurvesRef = nullptr;
    }
    battleCurves_.reset();
}

} // namespace skarn
