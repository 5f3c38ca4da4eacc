#pragma once
// The match loading screen ("ui_match_loading" on "ui_foreground"): one card per player of both camps with
// name, portrait, flag, car picture and a bar following the player's loading percentage; the view the battle
// state drives it through; and the tutorial's own loading screen when the tutorial match is not finished.
// - The cards' static parts are filled once; the bar is set every frame, with the percentage clamped to
//   0..100 (NaN as 0) and rounded up.
// - With no match model: no cards (one error), and never the tutorial map.
// - The view waits only for the screens it asked for; one that fails to load is logged once and counts as
//   done, so the match goes on without it.
// - An EndLoading that comes while the screen is still on its way in is carried out once it is shown.
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/app/Modules.h"
#include "framework/ui/frames/GUIFrame.h"
#include "game/ui/UiSeams.h"

namespace eng {
class SceneObject;
class Text;
class TweenAlpha;
} // namespace eng
namespace orn {
class BlueProgressBar;
class OrnImage;
} // namespace orn

namespace skarn {

class BattleReadyInfoItem {
public:
    BattleReadyInfoItem(eng::SceneObject* root, std::int32_t camp, std::int32_t campIndex);

    void UpdateView();
    void Release();

    // The bar's whole percentage for a loading percentage.
    static std::int32_t BarValue(float loadingPercent);

    eng::SceneObject* Root() const { return root_.Get(); }
    std::int32_t camp;
    std::int32_t campIndex;
    std::optional<MatchLoadingUser> matchUserInfo;
    bool viewInited = false;

    eng::Text* playerNameTxt = nullptr;
    // Every portrait widget on "player_portrait", each told the same.
    std::vector<IPlayerPortrait*> playerPortraits;
    orn::BlueProgressBar* progressBar = nullptr;
    orn::OrnImage* countryImg = nullptr;
    orn::OrnImage* tankImg = nullptr;

private:
    void InitView();
    eng::Weak<eng::SceneObject> root_;
};

class BattleMatchLoadingFrameLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr float FadeSeconds = 0.1f;

    void StartLoading();
    void EndLoading();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInEnd() override;
    void OnTransitionOutEnd() override;
    void OnDestroy() override;
    void Update() override;
    void OnGUI() override {}

    const std::vector<std::unique_ptr<BattleReadyInfoItem>>& readyInfoItems() const { return items_; }
    bool IsEndPending() const { return endPending_; }

private:
    void FadeOutAndClose();
    void ReleaseItems();
    void Build(std::int32_t camp, eng::SceneObject* tpl, eng::SceneObject* container, std::int32_t count);

    eng::Weak<eng::TweenAlpha> tweener_;
    eng::Weak<eng::SceneObject> leftTpl_, rightTpl_, conCamp1_, conCamp2_;
    std::vector<std::unique_ptr<BattleReadyInfoItem>> items_;
    bool endPending_ = false;
};

class BattleMatchLoadingView : public orn::View {
public:
    static constexpr const char* MATCH_LOADING = "ui_match_loading";
    static constexpr const char* TUTORIAL_MATCH_LOADING = "ui_tutorial_match_loading";
    static constexpr const char* LAYER = "ui_foreground";
    static const std::array<const char*, 2> FRAME_ID_LIST;

    std::string ID() const override { return "BattleMatchLoadingView"; }
    void OnStart() override;
    void OnDestroy() override;

    bool NeedTutorialAsset() const;
    bool IsReady() const;
    BattleMatchLoadingFrameLogic* MatchLoadingLogic() const;
    ITutorialMatchLoading* TutorialMatchLoadingLogic() const;

    void StartLoading();
    void EndLoading();
    void GC();

private:
    bool OnTutorialMap() const;

    // The screens OnStart asked the frame manager to load, and those whose failure was logged.
    std::vector<std::string> asked_;
    mutable std::vector<std::string> failed_;
};

} // namespace skarn
