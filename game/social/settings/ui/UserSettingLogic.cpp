/*
 * Shows the user's settings record on the panel and sends changes back through the settings
 * controller. Loading the root caches weak references to the widgets, attaches the handlers and
 * subscribes to the SDK listener, in that order. A click on a setting asks the controller for the
 * opposite of the recorded state, and the answer runs OnUserDataChanged, which redraws the
 * controls and applies mute and notification settings. The remaining buttons open popups built on
 * first use, or branch on the configured authenticator. OnDestroy undoes both the widget handlers
 * and the SDK subscriptions.
 */
#include "game/social/settings/ui/UserSettingLogic.h"

#include <array>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/sound/MusicMgr.h"
#include "framework/core/sound/SoundMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/layout/LayoutHelpers.h"
#include "framework/ui/screens/CommonToast.h"
#include "game/config/AppDef.h"
#include "game/rooms/RoomSeams.h"
#include "game/services/LocLangService.h"
#include "game/services/LocalizationMgr.h"
#include "game/services/MarloSDKListener.h"
#include "game/services/MarloSDKProxy.h"
#include "game/services/PushNotificationService.h"
#include "game/social/settings/UserSettingController.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"
#include "game/social/settings/ui/UserSettingLangLogic.h"
#include "game/social/settings/ui/UserSettingPopups.h"
#include "game/social/user/UserModel.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/CommonPopup.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using Field = const std::string& (proto::UserSetting::*)() const;
// Ties together the three faces of one setting: the key sent to the controller, the record getter
// its state is read from, and the widget path below BASE. The position in the table matters as
// well, because switches_, toggles_ and SettingOn work by index: 0 and 1 are switches, and entry i
// from 2 on is toggles_[i - 2].
struct Setting {
    const char* key;
    Field field;
    const char* path;
};
// The two switches first, then the seven toggles.
constexpr std::array<Setting, UserSettingLogic::SETTING_COUNT> SETTINGS = {{
    {"music", &proto::UserSetting::music, "System/Music"},
    {"sound", &proto::UserSetting::sound, "System/Sound"},
    {"pmOfStranger", &proto::UserSetting::pmofstranger, "Privacy/PmOfStranger"},
    {"friendConfirm", &proto::UserSetting::friendconfirm, "Privacy/FriendConfirm"},
    {"friendNearby", &proto::UserSetting::friendnearby, "Privacy/FriendNearby"},
    {"joinMatch", &proto::UserSetting::joinmatch, "Privacy/JoinMatch"},
    {"openChest", &proto::UserSetting::openchest, "Notification/OpenChest"},
    {"privateMessage", &proto::UserSetting::privatemessage, "Notification/PrivateMessage"},
    {"friendRequest", &proto::UserSetting::friendrequest, "Notification/FriendRequest"},
}};
// Index of "openChest" in SETTINGS, counted from zero: music 0, sound 1, then four privacy entries
// 2 to 5, then this one. It has to move along with the table if entries are inserted or reordered
// before it.
constexpr int OPEN_CHEST = 6;

// Looks the record up anew on each call, so callers see the latest one. The result refers into the
// model, or to the shared default message when there is no model or no record, and is meant for
// immediate use rather than keeping.
const proto::UserSetting& Record() {
    auto* model = seams::FirstModel<UserSettingModel>();
    return model && model->Setting ? *model->Setting : proto::UserSetting::default_instance();
}

// Null while there is no model or it holds no product info; callers must test it. The pointer
// leads into the model, so it is fetched again at each use instead of being stored.
const proto::ProdInfo* Prod() {
    auto* model = seams::FirstModel<UserSettingModel>();
    return model && model->ProdInfo ? &*model->ProdInfo : nullptr;
}

std::string Loc(std::string_view id) {
    return LocLangService::GetLocString(id);
}

// Builds a popup descriptor around an already made logic. The closed type is Destroy, unlike the
// panel's own Deactive. Without a frame manager it returns null, which the ensure methods keep as
// "not built yet" and try again at the next click.
orn::GUIFrameInfoPtr PopupInfo(const char* id, std::shared_ptr<orn::GUIFrameLogic> logic) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return nullptr;
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    info->Layer = fm->GetGUIFrameLayer("ui_popup");
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    info->BackwardForbidden = true;
    info->Logic = std::move(logic);
    return info;
}

// A null descriptor, as PopupInfo returns without a frame manager, makes this a no-op, so click
// handlers can pass on whatever their ensure method left.
void OpenInfo(const orn::GUIFrameInfoPtr& info, orn::GUIFrameMgr::Callback cb = nullptr) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm != nullptr && info) fm->Open(info, std::move(cb));
}

void SetLabel(eng::Button* b, const std::string& text) {
    if (b == nullptr) return;
    if (auto* t = ui::FindComp<eng::Text>(b->sceneObject(), "IconText/Text")) t->SetText(text);
}

enum class Auth { Device, Marlo, Other };
// The comparison is exact and case-sensitive: "marlo" gives Marlo, while "Marlo" or an empty value
// gives Other, which the button handlers only log.
Auth Authenticator() {
    if (AppDef::Authenticator == "device") return Auth::Device;
    if (AppDef::Authenticator == "marlo") return Auth::Marlo;
    return Auth::Other;
}
// The login type by its name in the enumeration; a value outside it by its number.
std::string LoginTypeName(MarloLoginType ty) {
    static constexpr std::array<const char*, 11> NAMES = {
        "TYPE_NONE_LOGIN",   "TYPE_QUICK_LOGIN", "TYPE_MARLO_LOGIN", "TYPE_MOBILE_LOGIN",
        "TYPE_FACEBOOK_LOGIN", "TYPE_GOOGLE_PLUS_OR_GAMES_LOGIN", "TYPE_WECHAT_LOGIN", "TYPE_QQ_LOGIN",
        "TYPE_AUTO_LOGIN",   "TYPE_VK_LOGIN",    "TYPE_GOOGLE_LOGIN"};
    const auto v = static_cast<std::int32_t>(ty);
    // Range check before the table lookup, as the SDK's value is cast to a plain integer: 10 gives
    // "TYPE_GOOGLE_LOGIN", while 11 gives "11" and -1 gives "-1".
    return v >= 0 && static_cast<std::size_t>(v) < NAMES.size() ? NAMES[static_cast<std::size_t>(v)]
                                                                : std::to_string(v);
}

void LogUnknownAuthenticator() {
    orn::Logger::LogError("unknown authenticator:{0}", AppDef::Authenticator);
}

} // namespace

// Covers a logic that dies without OnDestroy. After a normal OnDestroy the listener reference is
// already empty and this does nothing.
UserSettingLogic::~UserSettingLogic() {
    RemoveMarloSdkListeners();
}

orn::GUIFrameInfoPtr UserSettingLogic::MakeInfo() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return nullptr;
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = ID;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->ClosedType = orn::GUIFrameClosedType::Deactive;
    info->Logic = std::make_shared<UserSettingLogic>();
    return info;
}

// On a load error or without a root nothing is set up, neither widgets nor SDK subscriptions.
// CacheReferences must come before RegisterHandlers, which attaches only to widgets already
// cached.
void UserSettingLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = err == 0 && f ? f->Root() : nullptr;
    if (root == nullptr) return;
    if (ITopBar* bar = seams::TopBar()) {
        bar->RegisterTopBarStyle(ID, ITopBar::TopBarStyle::PanelTitle, Loc("ID_USER_SETTING_TITLE"));
    }
    CacheReferences(*root);
    RegisterHandlers();
    AddMarloSdkListeners();
}

void UserSettingLogic::CacheReferences(eng::SceneObject& root) {
    const std::string base = BASE;
    for (int i = 0; i < 2; ++i)
        switches_[i] = ui::FindComp<eng::Button>(&root, base + SETTINGS[static_cast<std::size_t>(i)].path);
    // The toggles are stored from slot 0, so table entry 2 lands in toggles_[0] and entry 8 in
    // toggles_[6].
    for (int i = 2; i < SETTING_COUNT; ++i)
        toggles_[i - 2] =
            ui::FindComp<orn::UserSettingToggle>(&root, base + SETTINGS[static_cast<std::size_t>(i)].path);
    const auto button = [&](const char* name) { return ui::FindComp<eng::Button>(&root, base + "System/" + name); };
    graphics = button("Graphics");
    lang = button("Lang");
    account = button("Account");
    terms = button("Terms");
    privacy = button("Privacy");
    support = button("Support");
    producers = button("Producers");

    RefreshGraphicsLabel();
    LocalizationMgr& loc = LocalizationMgr::Instance();
    // A language code missing from the dictionary blanks the label instead of showing the raw
    // code. The label is set only here, at load; a language change restarts the application
    // anyway.
    const auto it = loc.GameLanguageDict.find(loc.GetCurLanguage());
    SetLabel(lang.Get(), it == loc.GameLanguageDict.end() ? std::string() : it->second);
    if (auto* t = ui::FindComp<eng::Text>(&root, base + "System/Bottom/Version"))
        t->SetText(Loc("ID_USER_SETTING_LABEL_VERSION") + " " + AppDef::Version);
    if (auto* t = ui::FindComp<eng::Text>(&root, base + "System/Bottom/Aid")) {
        auto* user = seams::FirstModel<UserModel>();
        // Without a user model or an account id the line shows just the label and a space.
        t->SetText(Loc("ID_USER_SETTING_LABEL_AID") + " " + (user && user->Aid ? *user->Aid : std::string()));
    }
}

void UserSettingLogic::RefreshGraphicsLabel() {
    SetLabel(graphics.Get(), UserSettingGraphicsLogic::GetUIText());
}

// Calls the getter stored in the table on the current record and lets the model interpret the
// string. The index must lie in 0 to SETTING_COUNT - 1; it is not checked.
bool UserSettingLogic::SettingOn(int index) const {
    return UserSettingModel::IsOn((Record().*SETTINGS[static_cast<std::size_t>(index)].field)());
}

void UserSettingLogic::RegisterHandlers() {
    for (int i = 0; i < 2; ++i) {
        if (eng::Button* b = switches_[i].Get()) {
            // The index is captured by value, but the state is read inside the lambda, at click
            // time. Reading it at registration would make later clicks keep asking for the same
            // value.
            b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, i] {
                ChangeUserSetting(SETTINGS[static_cast<std::size_t>(i)].key, !SettingOn(i));
            }));
        }
    }
    for (int i = 2; i < SETTING_COUNT; ++i) {
        if (orn::UserSettingToggle* t = toggles_[i - 2].Get()) {
            // This is a single handler slot that is assigned, not a listener list like onClick, so
            // registering again replaces the handler instead of adding a second one.
            t->PointerDownHandler = orn::SafeAction::Wrap<>(this, [this, i] {
                ChangeUserSetting(SETTINGS[static_cast<std::size_t>(i)].key, !SettingOn(i));
            });
        }
    }
    // Attaches a member function to a button and skips buttons that were not found, so a layout
    // lacking one of them still gets the others wired.
    const auto on = [this](eng::Button* b, void (UserSettingLogic::*fn)()) {
        if (b != nullptr) b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, fn] { (this->*fn)(); }));
    };
    on(graphics.Get(), &UserSettingLogic::OnGraphicsBtnClick);
    on(lang.Get(), &UserSettingLogic::OnLangBtnClick);
    on(account.Get(), &UserSettingLogic::OnAccountBtnClick);
    on(terms.Get(), &UserSettingLogic::OnTermsBtnClick);
    on(privacy.Get(), &UserSettingLogic::OnPrivacyBtnClick);
    on(support.Get(), &UserSettingLogic::OnSupportBtnClick);
    on(producers.Get(), &UserSettingLogic::OnProducersBtnClick);
}

// Mirrors RegisterHandlers. Widgets that were already destroyed read as null through their weak
// references and are skipped.
void UserSettingLogic::UnregisterHandlers() {
    for (auto& s : switches_)
        if (eng::Button* b = s.Get()) b->onClick.RemoveAllListeners();
    for (auto& t : toggles_)
        if (orn::UserSettingToggle* p = t.Get()) p->PointerDownHandler = nullptr;
    for (auto* w : {&graphics, &lang, &account, &terms, &privacy, &support, &producers})
        if (eng::Button* b = w->Get()) b->onClick.RemoveAllListeners();
}

void UserSettingLogic::AddMarloSdkListeners() {
    // Dropping earlier subscriptions first keeps a second root load from subscribing twice, which
    // would run each handler twice per event.
    RemoveMarloSdkListeners();
    std::shared_ptr<MarloSDKListener> l = MarloSDKProxy::Instance().Listener();
    // Without a listener, sdkListener_ stays empty and a later removal has nothing to do.
    if (!l) return;
    // Four arguments: beyond SafeAction's reach, so the weak check is written out.
    l->BindEvent.Add(this, [self = eng::Weak<UserSettingLogic>(this)](bool ok, std::int64_t uid,
                                                                     const std::string& token, MarloLoginType ty) {
        if (UserSettingLogic* logic = self.Get()) logic->OnMarloBindResult(ok, uid, token, ty);
    });
    l->SwitchAccountFinishEvent.Add(
        this, orn::SafeAction::Wrap<std::int64_t, const std::string&, MarloLoginType>(
                  this, [this](std::int64_t uid, const std::string& token, MarloLoginType ty) {
                      OnMarloSwitchAccountFinish(uid, token, ty);
                  }));
    l->SwitchAccountFailedEvent.Add(this, orn::SafeAction::Wrap<MarloLoginType, std::int32_t>(
                                              this, [this](MarloLoginType ty, std::int32_t code) {
                                                  OnMarloSwitchAccountFailed(ty, code);
                                              }));
    l->IdentifiedEvent.Add(this, orn::SafeAction::Wrap<>(this, [this] { OnIdentified(); }));
    sdkListener_ = l;
}

// Unsubscribes by the same key the handlers were added under, this logic's address. The stored
// reference is cleared first, so repeated calls are harmless, and a listener that no longer exists
// is simply forgotten.
void UserSettingLogic::RemoveMarloSdkListeners() {
    std::shared_ptr<MarloSDKListener> l = sdkListener_.lock();
    sdkListener_.reset();
    if (!l) return;
    l->BindEvent.Remove(this);
    l->SwitchAccountFinishEvent.Remove(this);
    l->SwitchAccountFailedEvent.Remove(this);
    l->IdentifiedEvent.Remove(this);
}

// The panel is deactivated on close rather than destroyed, so OnRootLoaded cannot be relied on for
// each opening; refreshing here picks up record changes made while it was hidden.
void UserSettingLogic::OnTransitionInBegin() {
    OnUserDataChanged();
}

void UserSettingLogic::OnTransitionInEnd() {
    if (IShowroom* room = seams::Showroom()) {
        room->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, true, nullptr);
        room->EnableCarModel(false, false, false);
    }
}

void UserSettingLogic::OnDestroy() {
    UnregisterHandlers();
    RemoveMarloSdkListeners();
}

// Brings widgets, sound and notifications in line with the record, without sending anything. It
// runs at each transition in and after each answer to a change, so it must stay repeatable.
void UserSettingLogic::OnUserDataChanged() {
    orn::GameMgr* gm = seams::Gm();
    for (int i = 0; i < 2; ++i) {
        const bool on = SettingOn(i);
        if (eng::Button* b = switches_[i].Get()) {
            // "Image" is the off mark: it is shown while the setting is off and hidden while it is
            // on.
            ui::SetActive(ui::FindObj(b->sceneObject(), "Image"), !on);
            SetLabel(b, Loc(on ? "ID_USER_SETTING_SWITCH_ON" : "ID_USER_SETTING_SWITCH_OFF"));
        }
        if (gm != nullptr) {
            // Mute is the inverse of the setting: index 0 on gives music SetMute(false), index 1
            // off gives sound SetMute(true).
            if (i == 0) gm->MusicMgr().SetMute(!on);
            else gm->SoundMgr().SetMute(!on);
        }
    }
    // Set without notification, so that drawing the recorded state is not taken for a user's
    // change.
    for (int i = 2; i < SETTING_COUNT; ++i)
        if (orn::UserSettingToggle* t = toggles_[i - 2].Get()) t->SetIsOnWithoutNotify(SettingOn(i));
    auto* pns = seams::FirstService<PushNotificationService>();
    if (PushNotificationEvents* ev = pns ? pns->Events() : nullptr) ev->InitOpenChestNotifications(SettingOn(OPEN_CHEST));
}

// The callback ignores request and response and redraws from the record, whatever the outcome.
// With music on, a click sends "music" with false; if the record still says on afterwards, the
// switch is drawn as on. Without a controller nothing can be sent, and the immediate redraw puts
// back a control that moved under the finger.
void UserSettingLogic::ChangeUserSetting(const std::string& key, bool on) {
    auto* controller = seams::FirstController<UserSettingController>();
    if (controller == nullptr) {
        OnUserDataChanged();
        return;
    }
    controller->SetUserSetting(key, on,
                               orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                                   this, [this](orn::HttpRequest&, orn::HttpResponse&) { OnUserDataChanged(); }));
}

// The guard tests the descriptor, not the logic, so a failed PopupInfo leads to a fresh logic next
// time. The callback is set before the popup can open, so the panel's graphics label follows the
// answer to a change made there.
void UserSettingLogic::ensureGraphicsUI() {
    if (graphicsUI) return;
    graphicsLogic = std::make_shared<UserSettingGraphicsLogic>();
    graphicsLogic->SetCallback(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest&, orn::HttpResponse&) { RefreshGraphicsLabel(); }));
    graphicsUI = PopupInfo(UserSettingGraphicsLogic::ID, graphicsLogic);
}

void UserSettingLogic::ensureLangUI() {
    if (langUI) return;
    langLogic = std::make_shared<UserSettingLangLogic>();
    langUI = PopupInfo(UserSettingLangLogic::ID, langLogic);
}

void UserSettingLogic::ensureProducersUI() {
    if (producersUI) return;
    producersLogic = std::make_shared<UserSettingProducersLogic>();
    producersUI = PopupInfo(UserSettingProducersLogic::ID, producersLogic);
}

void UserSettingLogic::ensureAccountUI() {
    if (accountUI) return;
    accountLogic = std::make_shared<UserSettingAccountLogic>();
    accountUI = PopupInfo(UserSettingAccountLogic::ID, accountLogic);
}

void UserSettingLogic::OnGraphicsBtnClick() {
    ensureGraphicsUI();
    OpenInfo(graphicsUI);
}

void UserSettingLogic::OnLangBtnClick() {
    ensureLangUI();
    OpenInfo(langUI);
}

// Without product info there is no text to show, so the popup is not opened at all.
void UserSettingLogic::OnProducersBtnClick() {
    if (Prod() == nullptr) return;
    ensureProducersUI();
    // The text is set from the open callback because SetText reaches only a label that
    // OnRootLoaded has already bound; set before Open on a new popup, it would be lost. Product
    // info is looked up again, as the model may have changed while the frame was opening.
    OpenInfo(producersUI, orn::SafeAction::Wrap<>(this, [this] {
                 const proto::ProdInfo* p = Prod();
                 if (p != nullptr && producersLogic) producersLogic->SetText(p->producers());
             }));
}

void UserSettingLogic::OnAccountBtnClick() {
    switch (Authenticator()) {
    case Auth::Device: orn::CommonToastLogic::ShowToast(Loc("ID_USER_SETTING_ACCOUNT_COMING_SOON")); break;
    case Auth::Marlo: MarloSDKProxy::Instance().SwitchOrLinkAccount(); break;
    case Auth::Other: LogUnknownAuthenticator(); break;
    }
}

// With the device authenticator the text comes from the product info, and a click does nothing
// while that is absent. With Marlo the SDK shows its own page.
void UserSettingLogic::OnTermsBtnClick() {
    switch (Authenticator()) {
    case Auth::Device:
        if (const proto::ProdInfo* p = Prod()) CommonInfoPopupLogic::Open(Loc("ID_USER_SETTING_TERMS"), p->terms());
        break;
    case Auth::Marlo: MarloSDKProxy::Instance().ShowTerms(); break;
    case Auth::Other: LogUnknownAuthenticator(); break;
    }
}

void UserSettingLogic::OnPrivacyBtnClick() {
    switch (Authenticator()) {
    case Auth::Device:
        if (const proto::ProdInfo* p = Prod())
            CommonInfoPopupLogic::Open(Loc("ID_USER_SETTING_PRIVACY"), p->privacy());
        break;
    case Auth::Marlo: MarloSDKProxy::Instance().ShowPrivacy(); break;
    case Auth::Other: LogUnknownAuthenticator(); break;
    }
}

void UserSettingLogic::OnSupportBtnClick() {
    switch (Authenticator()) {
    case Auth::Device: orn::Logger::LogError("unimplemented"); break;
    case Auth::Marlo: MarloSDKProxy::Instance().ShowCustomService(); break;
    case Auth::Other: LogUnknownAuthenticator(); break;
    }
}

void UserSettingLogic::OnMarloBindResult(bool success, std::int64_t appUid, const std::string&, MarloLoginType ty) {
    orn::Logger::LogMsg("OnMarloBindResult:{0},{1},{2}", success, appUid, LoginTypeName(ty));
}

// A finished switch is logged and then offers a restart; nothing in this panel is refreshed for
// the new account. The token parameter is left unnamed and does not go into the log.
void UserSettingLogic::OnMarloSwitchAccountFinish(std::int64_t appUid, const std::string&, MarloLoginType ty) {
    orn::Logger::LogMsg("OnMarloSwitchAccountFinish:{0},{1}", appUid, LoginTypeName(ty));
    auto data = std::make_shared<CommonDialogData>();
    data->Title = Loc("ID_MARLO_SDK_RESTART_TITLE");
    data->Content = Loc("ID_MARLO_SDK_RESTART_BODY");
    // Captures nothing of this logic: the restart ends its application.
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        Loc("ID_MARLO_SDK_RESTART_BUTTON"), [] { settings::RestartApp(); }, true, nullptr);
    CommonDialogLogic::Open(data);
}

// A failed switch leaves the panel and its settings untouched; only the login type and the code
// are logged.
void UserSettingLogic::OnMarloSwitchAccountFailed(MarloLoginType ty, std::int32_t code) {
    orn::Logger::LogMsg("OnMarloSwitchAccountFailed:{0},{1}", LoginTypeName(ty), code);
}

void UserSettingLogic::OnIdentified() {
    orn::Logger::LogMsg("identified success");
}

} // namespace skarn
