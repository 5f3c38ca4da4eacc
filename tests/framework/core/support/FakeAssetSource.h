#pragma once
// An in-memory asset source for core tests: audio clips (name, length, load state), scripted error codes
// and non-clip assets, answered in a later frame (1 unless set per name), never inside GetAssetAsync.
// - Main thread only; create it after the test host and drop it before (it hooks the host's start phase).
// - An unknown name is answered with (name, null, -1).
// - One shared handle per asset name; RefCount shows the holders' references.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/app/AppSlots.h"
#include "framework/core/assets/AssetSource.h"
#include "platform/engine/audio/AudioClip.h"
#include "platform/engine/host/Phases.h"

namespace orn::testing {

class FakeAssetSource : public IAssetSource {
public:
    FakeAssetSource();
    ~FakeAssetSource() override;

    eng::AudioClip* AddClip(const std::string& name, float length = 1.0f,
                            eng::AudioDataLoadState state = eng::AudioDataLoadState::Loaded);
    // Answers the name with (name, null, err).
    void Fail(const std::string& name, int err) { failures_[name] = err; }
    // Answers the name with a handle whose asset is not an audio clip.
    void AddNonClip(const std::string& name);
    // Frames until an answer (at least 1).
    void SetDelay(const std::string& name, int frames) { delays_[name] = frames < 1 ? 1 : frames; }
    // Answers the last listener of the name once more, in the next frame.
    void AnswerAgain(const std::string& name);

    void GetAssetAsync(const std::string& name, AssetListener listener) override;

    int RefCount(const std::string& name) const;
    int Requests(const std::string& name) const;
    std::size_t PendingCount() const { return pending_.size(); }

private:
    class Handle;
    struct Request {
        std::string name;
        AssetListener listener;
        int framesLeft;
    };
    void Tick();
    Handle* HandleOf(const std::string& name);

    eng::PhaseHookId hook_ = 0;
    std::map<std::string, std::unique_ptr<eng::Object>> assets_;
    std::map<std::string, std::unique_ptr<Handle>> handles_;
    std::map<std::string, int> failures_;
    std::map<std::string, int> delays_;
    std::map<std::string, int> requests_;
    std::map<std::string, AssetListener> last_;
    std::vector<Request> pending_;
};

// A resource slot whose asset source is the given fake (for tests that run the application).
class FakeAssetResSlot : public IResSlot {
public:
    explicit FakeAssetResSlot(IAssetSource& src) : src_(src) {}
    void Start() override {}
    void Update() override {}
    void Shutdown() override {}
    IAssetSource& AssetSource() override { return src_; }

private:
    IAssetSource& src_;
};

} // namespace orn::testing
