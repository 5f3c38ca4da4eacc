/*
 * Runs the first log-in exchange and turns its answer into one of several outcomes. The
 * constructor builds the screens and wires the dialog buttons, Init starts polling the delegate,
 * and once that is ready the request goes out. The response is copied, held briefly and then
 * handled: failures open a dialog whose button sends again, while a good reply is tested for
 * review server, update and forbidden region before the chain moves on. The last reply and the
 * region flag are kept as members because the update dialog's Cancel button resumes that decision
 * later.
 */
#include "game/startup/login/StateAuthInit.h"

#include <string_view>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/core/sys/SysUtil.h"
#include "framework/core/time/Clock.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/HttpMgr.h"
#include "framework/net/http/HttpRequest.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/MaintenanceFilter.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/config/AppDef.h"
#include "game/render/GlobalRenderMgr.h"
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"
#include "game/startup/login/ILoginDelegate.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/ui/UiFind.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/assets/Assets.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

// Share of the strip's travel covered per Update, not per second: 1 / 0.018 is about 56 updates
// for one sweep, so the speed follows the frame rate.
constexpr float kStripStep = 0.018f;

std::string Loc(std::string_view id) { return orn::Localization::GetLocString(id); }

std::string LocFormat(std::string_view id, std::int32_t arg) {
    const std::string values[] = {orn::ToText(arg)};
    return orn::Localization::GetLocFormatString(id, values);
}

// substr clamps to the string's length, so a text shorter than the prefix compares unequal instead
// of reading past its end. The comparison is case-sensitive.
bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Yields null when the asset is missing or cannot be instantiated, so callers have to tolerate an
// absent screen. A planeDistance of 0 leaves the canvas's own distance as it is.
eng::SceneObject* MakeScreen(const char* path, const char* name, float planeDistance) {
    auto* original = dynamic_cast<eng::SceneObject*>(eng::Assets::LoadBuiltin(path));
    if (original == nullptr) {
        orn::Logger::LogError("login screen missing: {0}", path);
        return nullptr;
    }
    eng::SceneObject* o = eng::Instantiate(original);
    if (o == nullptr) return nullptr;
    o->SetName(name);
    if (auto* canvas = o->GetComponent<eng::Canvas>()) {
        if (orn::App* app = orn::App::Instance(); app != nullptr && app->GetGameMgr() != nullptr)
            canvas->SetWorldCamera(app->GetGameMgr()->SceneMgr().Camera().EngineCamera());
        if (planeDistance > 0.0f) canvas->SetPlaneDistance(planeDistance);
    }
    o->SetActive(true);
    // The screen now outlives scene changes and has to be destroyed explicitly, as StateDownload
    // does with the loading screen.
    o->KeepAcrossSceneLoads();
    return o;
}

void ExitApp() {
    if (orn::App* app = orn::App::Instance()) app->Exit();
}

} // namespace

// The screens are built here rather than in Init, so Loading() and LoadingBG() can be asked for
// before this step runs.
StateAuthInit::StateAuthInit() : LoginSubState(NAME) { PrepareUI(); }

StateAuthInit::~StateAuthInit() {
    orn::CoroutineMgr::ClearTimeout(waitHandle_);
    orn::CoroutineMgr::ClearTimeout(delayHandle_);
}

void StateAuthInit::PrepareUI() {
    loading_ = MakeScreen("ui/ui_login_init", "ui_login_init", 0.0f);
    loadingBG_ = MakeScreen("ui/ui_login_bg", "ui_login_bg", 1.0f);
    Wire("Maintenance/BottomButtons/Confirm", [this] {
        Show("Maintenance", false);
        ExitApp();
    });
    // Declining an optional update resumes where HandleReply stopped. That method returns at the
    // update branch before it tests the region, so the region has to be tested here or a forbidden
    // region could be entered by skipping the update.
    Wire("Update/BottomButtons/Cancel", [this] {
        orn::Logger::LogMsg("skip update");
        Show("Update", false);
        if (RegionForbidden) {
            Show("Region", true);
            return;
        }
        AuthInitDone(lastReply_);
    });
    // The panel is left open, so the player coming back from the browser still finds the update
    // dialog in front.
    Wire("Update/BottomButtons/Confirm", [this] {
        orn::Logger::LogMsg("update");
        const std::string url = Props() ? Props()->UpdateURL : std::string();
        // The URL comes from the server: only a web address is handed to the browser.
        if (StartsWith(url, "https://") || StartsWith(url, "http://"))
            eng::Application::OpenURL(url);
        else
            orn::Logger::LogWarning("update url refused: {0}", url.substr(0, url.find(':')));
    });
    Wire("Region/BottomButtons/Confirm", [] {
        orn::Logger::LogMsg("application quit");
        ExitApp();
    });
    Wire("Error/BottomButtons/Confirm", [this] {
        Show("Error", false);
        SendRequest();
    });
    Wire("ClientError/BottomButtons/Confirm", [this] {
        Show("ClientError", false);
        SendRequest();
    });
    Wire("Fatal/BottomButtons/Confirm", [this] {
        Show("Fatal", false);
        ExitApp();
    });
}

// A path without a button is skipped silently, so a renamed node in the screen shows up as a dead
// button and not as an error.
void StateAuthInit::Wire(const char* path, std::function<void()> onClick) {
    if (auto* b = ui::FindComp<eng::Button>(loading_.Get(), path))
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, std::move(onClick)));
}

void StateAuthInit::Show(const char* path, bool on) { ui::SetActive(ui::FindObj(loading_.Get(), path), on); }

void StateAuthInit::Init() {
    if (LoginSubStateSharedProps* p = Props()) {
        // Hands the screens to the later steps: StateInitMgrs shows its status and fatal panel on
        // Loading, and StateDownload destroys it.
        p->LoginBG = loadingBG_.Get();
        p->Loading = loading_.Get();
    }
    eng::SceneObject* bottom = ui::FindObj(loading_.Get(), "bottom");
    bottom_ = bottom;
    progressBar_ = ui::FindComp<orn::OrnProgressBar>(bottom, "Progress/orn_progress_bar");
    // The bar stays full; the impression of movement comes from the strip that Update slides
    // across it.
    if (orn::OrnProgressBar* bar = progressBar_.Get()) bar->SetPercent(1.0f);
    eng::SceneObject* strip = ui::FindObj(bottom, "Progress/orn_progress_bar/front_mask/Image");
    eng::SceneObject* end = ui::FindObj(bottom, "Progress/orn_progress_bar/front_mask/End");
    fakeProgress_ = strip ? dynamic_cast<eng::RectTransform*>(strip->transform()) : nullptr;
    // The strip's starting place is the left end of the sweep and the End node the right end. With
    // 100 and 600 the range is 500, and each update moves the strip by 500 * 0.018 = 9.
    if (eng::RectTransform* s = fakeProgress_.Get()) minX_ = s->position().x;
    if (end != nullptr) maxX_ = end->transform()->position().x;
    rangeX_ = maxX_ - minX_;
    ui::SetActive(bottom, true);
    ui::SetActive(ui::FindObj(bottom, "Progress"), true);
    ui::SetActive(ui::FindObj(bottom, "Status"), true);
    CheckAndStart();
    orn::App* app = orn::App::Instance();
    if (auto* http = app ? dynamic_cast<orn::HttpMgr*>(app->GetHttpMgr()) : nullptr) {
        if (auto* mf = http->Router().GetFilter<orn::MaintenanceFilter>()) {
            // The handler captures the screen weakly and not this sub-state, because the filter
            // keeps it until StateDownload removes it. Once the screen is destroyed the handler
            // does nothing.
            eng::Weak<eng::SceneObject> loading = loading_;
            mf->SetCustomErrorHandler([loading](const std::string& message) {
                eng::SceneObject* l = loading.Get();
                if (l == nullptr) return;
                ui::SetActive(ui::FindObj(l, "Maintenance"), true);
                if (auto* t = ui::FindComp<eng::Text>(l, "Maintenance/Body/Content")) t->SetText(message);
            });
        }
    }
}

void StateAuthInit::Update() {
    eng::RectTransform* s = fakeProgress_.Get();
    if (s == nullptr) return;
    eng::Vector3 p = s->position();
    p.x += rangeX_ * kStripStep;
    // Past the right end the strip jumps back to the exact start; the overshoot is dropped, so
    // each sweep begins at the same place.
    if (p.x > maxX_) p.x = minX_;
    s->SetPosition(p);
}

void StateAuthInit::Stop() {
    LoginSubState::Stop();
    // A wait still running would show the fatal panel 30 s later, over whatever step the chain went on to.
    orn::CoroutineMgr::ClearTimeout(waitHandle_);
    eng::SceneObject* bottom = ui::FindObj(loading_.Get(), "bottom");
    ui::SetActive(ui::FindObj(bottom, "Progress"), false);
    ui::SetActive(ui::FindObj(bottom, "Status"), false);
}

// Polls the delegate until it is ready or the time is up. The start time is captured by value, so
// all later polls measure from the same moment.
void StateAuthInit::CheckAndStart() {
    const double start = orn::App::Clock().FrameTimeSec();
    // Returns true when the wait is over, whether by success or by timeout, and false to be asked
    // again next frame.
    auto step = [this, start]() {
        ILoginDelegate* d = LoginDelegate();
        if (d != nullptr && d->IsReady()) {
            // The pre-login hook has to come before the request, so that whatever the delegate
            // sets up there exists when the reply arrives.
            d->OnPreLogin();
            SendRequest();
            return true;
        }
        // With a start at 12.0 s, a poll at 41.9 s still waits (29.9 < 30), while one at 42.0 s
        // gives up and shows code -1.
        if (orn::App::Clock().FrameTimeSec() - start < READY_TIMEOUT_SECONDS) return false;
        orn::Logger::LogError("init login delegate failed with timeout");
        ShowFatal(-1);
        return true;
    };
    // A ready service costs no frame.
    if (step()) return;
    waitHandle_ = orn::CoroutineMgr::SetFrameInterval(orn::SafeAction::Wrap<>(this, [this, step] {
        if (step()) orn::CoroutineMgr::ClearTimeout(waitHandle_);
    }));
}

void StateAuthInit::ShowFatal(std::int32_t code) {
    eng::SceneObject* l = loading_.Get();
    eng::SceneObject* remark = ui::FindObj(l, "Fatal/Body/Remark");
    if (auto* t = ui::FindComp<eng::Text>(remark, "")) t->SetText(LocFormat("ID_LOGIN_ERROR_CODE", code));
    ui::SetActive(remark, true);
    Show("Fatal", true);
}

// Builds the message afresh on each call, so a retry from a dialog carries the current language,
// graphics level and time. The device profile is left unset when no performance manager can be
// reached.
void StateAuthInit::SendRequest() {
    proto::AuthInit req;
    if (LoginSubStateSharedProps* p = Props()) req.set_deviceid(p->DeviceID);
    req.set_platform(orn::SysUtil::Platform());
    req.set_language(orn::NetHooks::Localiser().GetCurLanguage());
    req.set_version(AppDef::Version);
    req.set_channel(AppDef::Channel);
    if (orn::App* app = orn::App::Instance(); app != nullptr && app->GetGameMgr() != nullptr) {
        auto* rm = dynamic_cast<GlobalRenderMgr*>(&app->GetGameMgr()->SceneMgr().RenderMgr());
        if (PerformanceMgr* pm = rm ? rm->PerformanceMgr() : nullptr) *req.mutable_deviceprofile() = pm->GetDeviceProfile();
    }
    req.set_deviceprofilelevel(UserSettingGraphicsLogic::GetQuanliltyLevel());
    req.mutable_time()->set_clienttime(orn::SysTimeUtil::GetCurrentTimestamp());
    router().PostPbMsg(
        "/auth/init", req,
        orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
            this, [this](orn::HttpRequest& rq, orn::HttpResponse& rs) { ResponseHandler(rq, rs); }),
        false, REQUEST_TIMEOUT_MS);
}

void StateAuthInit::ResponseHandler(orn::HttpRequest& req, orn::HttpResponse& rsp) {
    // The exchange's objects do not outlive the dispatch: keep what the deferred handling reads.
    struct Outcome {
        std::string uri, method;
        std::int32_t err = 0, http = 0;
        bool network = false;
        std::optional<proto::AuthInitResult> reply;
    };
    // Shared ownership lets the timer's callback be copied while the outcome stays alive until the
    // last copy is gone.
    auto out = std::make_shared<Outcome>();
    out->uri = req.Uri;
    out->method = req.Method;
    out->err = rsp.ErrorCode;
    out->http = rsp.HttpCode;
    out->network = rsp.IsNetworkError();
    if (rsp.OK()) out->reply = rsp.PbMsg<proto::AuthInitResult>();
    // A newer response replaces one still waiting out its delay, so two replies are not both acted
    // on.
    orn::CoroutineMgr::ClearTimeout(delayHandle_);
    delayHandle_ = orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this, [this, out] {
        if (out->err == 0 && out->reply) {
            HandleReply(*out->reply);
            return;
        }
        // No error code but no decoded reply either becomes -1; a real code such as 7 is passed
        // through unchanged.
        const std::int32_t code = out->err == 0 ? -1 : out->err;
        orn::Logger::LogError("auth init failed: [uri]{0}, [method]{1}, [errcode]{2}, [httpcode]{3}", out->uri,
                              out->method, code, out->http);
        eng::SceneObject* remark = ui::FindObj(loading_.Get(), "ClientError/Body/Remark");
        if (auto* t = ui::FindComp<eng::Text>(remark, "")) t->SetText(LocFormat("ID_LOGIN_ERROR_CODE", code));
        ui::SetActive(remark, true);
        Show(out->network ? "ClientError" : "Error", true);
    }), HANDLE_DELAY_MS);
}

// The order of the tests is the priority: review server, then update, then region, then play. A
// reply with both an update and a forbidden region shows the update first.
void StateAuthInit::HandleReply(const proto::AuthInitResult& reply) {
    if (LoginSubStateSharedProps* p = Props()) {
        p->PerformanceProfile = reply.performanceprofile();
        p->OtaURL = reply.otaurl();
        // assign replaces the old list, so a second reply does not append its images to those of
        // the first.
        p->PreloadImages.assign(reply.imageurls().begin(), reply.imageurls().end());
    }
    RegionForbidden = reply.regionforbidden();
    lastReply_ = reply;
    if (reply.audit()) {
        orn::Logger::LogMsg("jump to review server");
        LoginState* st = GetLoginState();
        const std::string& url = reply.url();
        const bool currentIsHttp = st != nullptr && StartsWith(st->Server().apiurl, "http://");
        // The redirect moves all traffic and the device id: never from https down to plain http.
        if (!(StartsWith(url, "https://") || (currentIsHttp && StartsWith(url, "http://")))) {
            orn::Logger::LogError("insecure review server url");
            Show("Error", true);
            return;
        }
        if (st == nullptr) return;
        ServerInfo server;
        server.name = "Review";
        server.apiurl = url;
        UserInfo user;
        user.deviceId = orn::SysUtil::DeviceId();
        st->Restart(std::move(server), std::move(user)); // this sub-state is retired from here on
        return;
    }
    if (reply.forceupdate() || reply.update()) {
        // Stored for the Confirm button, which reads it from the shared properties when clicked.
        if (LoginSubStateSharedProps* p = Props()) p->UpdateURL = reply.url();
        Show("Update", true);
        // A forced update hides Cancel, which removes the way past the dialog. Setting it in both
        // cases also brings the button back if an earlier reply had hidden it.
        Show("Update/BottomButtons/Cancel", !reply.forceupdate());
        SetVersions(reply.version());
        return;
    }
    if (reply.regionforbidden()) {
        Show("Region", true);
        return;
    }
    AuthInitDone(reply);
}

// The delegate receives the reply before the chain advances, so the next step starts with that
// data already delivered. NextState stays last because it leaves this sub-state.
void StateAuthInit::AuthInitDone(const proto::AuthInitResult& reply) {
    if (ILoginDelegate* d = LoginDelegate()) d->OnAuthInit(reply);
    if (LoginSubStateManager* m = Manager()) m->NextState();
}

void StateAuthInit::SetVersions(const std::string& latest) {
    if (auto* t = ui::FindComp<eng::Text>(loading_.Get(), "Update/Body/Remark"))
        t->SetText(Loc("ID_LOGIN_UPDATE_DIALOG_VERTION_CURRENT") + AppDef::Version + "\n" +
                   Loc("ID_LOGIN_UPDATE_DIALOG_VERTION_LATEST") + latest);
}

} // namespace skarn
