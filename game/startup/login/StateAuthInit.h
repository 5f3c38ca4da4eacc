#pragma once
// "auth_init", the first log-in step: puts up the start-up screen, waits (at most 30 s) until the metadata
// service can take registrations, lets the delegate create the pre-login modules and posts "/auth/init";
// the reply decides between a review server, an update, a forbidden region and play.
// - Main thread only. The two screens are made when the chain is built and kept across scene loads.
// - The response is handled 300 ms after it arrives; that timer, the waiting routine and every button are
//   bound weakly to this sub-state, so after a restart or the end of the log-in they do nothing.
#include <string>

#include "framework/core/time/CoroutineMgr.h"
#include "game/startup/login/LoginSubState.h"
#include "platform/engine/scene/Object.h"
#include "protocol/login.pb.h"

namespace eng {
class RectTransform;
class SceneObject;
} // namespace eng

namespace orn {
class HttpRequest;
class HttpResponse;
class OrnProgressBar;
} // namespace orn

namespace skarn {

class StateAuthInit : public LoginSubState {
public:
    static constexpr const char* NAME = "auth_init";
    static constexpr double READY_TIMEOUT_SECONDS = 30.0;
    static constexpr int REQUEST_TIMEOUT_MS = 30000;
    static constexpr int HANDLE_DELAY_MS = 300;

    StateAuthInit();
    ~StateAuthInit() override;

    void Init() override;
    void Stop() override;
    void Update() override;

    void SetVersions(const std::string& latest);

    eng::SceneObject* Loading() const { return loading_.Get(); }
    eng::SceneObject* LoadingBG() const { return loadingBG_.Get(); }

private:
    void PrepareUI();
    void Wire(const char* path, std::function<void()> onClick);
    void Show(const char* path, bool on);
    void CheckAndStart();
    void SendRequest();
    void ResponseHandler(orn::HttpRequest& req, orn::HttpResponse& rsp);
    void HandleReply(const proto::AuthInitResult& reply);
    void AuthInitDone(const proto::AuthInitResult& reply);
    void ShowFatal(std::int32_t code);

    eng::Weak<eng::SceneObject> loading_;
    eng::Weak<eng::SceneObject> loadingBG_;
    eng::Weak<eng::SceneObject> bottom_;
    eng::Weak<orn::OrnProgressBar> progressBar_;
    eng::Weak<eng::RectTransform> fakeProgress_;
    float minX_ = 0.0f;
    float maxX_ = 0.0f;
    float rangeX_ = 0.0f;
    bool RegionForbidden = false;
    proto::AuthInitResult lastReply_;
    orn::CoroutineMgr::TimeoutHandle waitHandle_{};
    orn::CoroutineMgr::TimeoutHandle delayHandle_{};
};

} // namespace skarn
