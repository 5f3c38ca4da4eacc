#pragma once
// The global sound player of the running application with its clips from a fake asset source, so a test
// can count the plays of a sound key through eng::AudioRecorder. Removes the service and its player when
// it goes (before the fake source).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/sound/GlobalSoundService.h"
#include "framework/core/sound/SingleSoundPlayer.h"
#include "framework/core/sound/SoundMgr.h"
#include "platform/engine/audio/AudioRecorder.h"
#include "tests/framework/core/support/FakeAssetSource.h"

namespace skarn::test {

class GlobalSoundClips {
public:
    // `step` runs frames until its predicate holds; false when it never does.
    bool Start(const std::vector<std::string>& clips, const std::function<bool(std::function<bool()>)>& step) {
        orn::GameMgr& g = orn::App::GameMgr();
        if (g.AddService(std::make_unique<orn::GlobalSoundService>()) == nullptr) return false;
        player_ = orn::GlobalSoundService::Player();
        if (player_ == nullptr) return false;
        // The service asked the application's resources for the configured clips: these come from the fake.
        player_->SetAssetSource(&audio_);
        for (const std::string& clip : clips) {
            audio_.AddClip(clip, 60.0f);
            player_->UnRegister(clip);
            player_->Register(clip, nullptr);
        }
        const bool ok = step([&] {
            for (const std::string& clip : clips)
                if (player_->GetClip(clip) == nullptr) return false;
            return true;
        });
        eng::AudioRecorder::Clear();
        return ok;
    }
    ~GlobalSoundClips() {
        if (player_ == nullptr || orn::App::Instance() == nullptr) return;
        orn::GameMgr& g = orn::App::GameMgr();
        g.RemoveService(orn::GlobalSoundService::ID_NAME);
        g.SoundMgr().RemoveSoundPlayer(orn::GlobalSoundService::PLAYER_KEY);
    }
    static std::size_t Plays(const std::string& clip) { return eng::AudioRecorder::Find(eng::AudioCall::Play, clip).size(); }

private:
    orn::testing::FakeAssetSource audio_;
    orn::SingleSoundPlayer* player_ = nullptr;
};

} // namespace skarn::test
