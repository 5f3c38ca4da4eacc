#pragma once
// A home state that records its entries, for tests below the home library: registered as "HomeState"; its
// preload succeeds at once (the base's); EnterHome activates it two frames later, then starts the avatar
// choice (the tutorial bridge's) while "fte_avatar" is unfinished; EnterToMatch is only kept.
#include <string>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/Modules.h"
#include "framework/core/time/CoroutineMgr.h"
#include "game/data/HomeStoreSeams.h"
#include "game/ui/UiSeams.h"

namespace skarn::test {

class RecordingHome : public orn::State, public IHomeEntry {
public:
    std::string ID() const override { return "HomeState"; }
    void EnterHome() override {
        ++enterHomeCalls_;
        eng::Weak<const eng::Tracked> self(this);
        orn::CoroutineMgr::NextFrame([self] {
            orn::CoroutineMgr::NextFrame([self] {
                orn::App* app = orn::App::Instance();
                orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
                if (self.Get() == nullptr || gm == nullptr) return;
                gm->SetActiveState("HomeState");
                ITutorialBridge* tutorial = seams::TutorialBridge();
                if (tutorial != nullptr && !tutorial->IsTutorialFinished("fte_avatar"))
                    tutorial->ChooseAvatarForNewUser();
            });
        });
    }
    void SetEnterToMatch(bool enter) override { EnterToMatch = enter; }
    int EnterHomeCalls() const { return enterHomeCalls_; }

    bool EnterToMatch = false;

private:
    int enterHomeCalls_ = 0;
};

} // namespace skarn::test
