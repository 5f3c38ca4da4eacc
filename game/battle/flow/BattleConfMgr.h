#pragma once
// The battle's configuration asset "battle_curves.asset" (an engine curve asset with the "DeadBlur" curve),
// loaded when the manager is made and held by one counted reference until Destroy.
// - Main thread only. The load answers in a later frame; a late answer after Destroy or the manager's end is
//   released at once and changes nothing.
// - A failed load logs "load asset failed: <name>" and the manager never becomes ready; an asset of another
//   class (or without "DeadBlur") is held but leaves BattleCurves empty.
#include <memory>
#include <string>

#include "platform/engine/scene/Object.h"

namespace eng {
class AnimationCurve;
class CurveAsset;
} // namespace eng

namespace orn {
class IAssetHandle;
}

namespace skarn {

// A view of the loaded curve asset; its curves belong to the asset.
class BattleCurves {
public:
    explicit BattleCurves(eng::CurveAsset* asset);
    // The asset is still alive (not freed, not destroyed).
    bool IsAlive() const;
    // Null once the asset is gone.
    const eng::AnimationCurve* DeadBlur() const;

private:
    eng::Weak<eng::CurveAsset> asset_;
    const eng::AnimationCurve* deadBlur_ = nullptr;
};

class BattleConfMgr : public eng::Tracked {
public:
    static constexpr const char* ASSET_NAME = "battle_curves.asset";

    BattleConfMgr();
    ~BattleConfMgr() override;
    BattleConfMgr(const BattleConfMgr&) = delete;
    BattleConfMgr& operator=(const BattleConfMgr&) = delete;

    bool IsReady() const;
    void Update() {}
    void Destroy();
    // Null until loaded and after Destroy.
    const skarn::BattleCurves* BattleCurves() const { return battleCurves_.get(); }
    const eng::AnimationCurve* DeadBlurCurve() const;

private:
    void Init();
    void OnBattleCurvesLoaded(const std::string& name, orn::IAssetHandle* assetRef, int err);

    std::unique_ptr<skarn::BattleCurves> battleCurves_;
    orn::IAssetHandle* battleCurvesRef = nullptr;
    bool destroyed_ = false;
};

} // namespace skarn
