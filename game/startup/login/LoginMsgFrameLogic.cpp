/*
 * Drives two panels that wait for the player: the log-in messages and the choice of a realm. Each
 * binds a template object when its root has loaded, and SetData clones that template per entry, so
 * SetData has to come after a successful load. Both then advance the sub-state manager, which they
 * look up through the application: the message panel when its closing transition has ended, the
 * realm panel right after storing the picked realm in the shared properties.
 */
#include "game/startup/login/LoginMsgFrameLogic.h"

#include <map>
#include <utility>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/startup/login/LoginState.h"
#include "game/startup/login/LoginSubState.h"
#include "game/startup/login/LoginSubStateManager.h"
#include "game/startup/login/LoginSubStateSharedProps.h"
#include "game/startup/login/StateSelectRealm.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/Texture2D.h"

namespace skarn {
namespace {

// Null when a link is absent or the log-in state has no chain at the moment, so each caller tests
// the result.
LoginSubStateManager* LoginManager() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    LoginState* st = gm ? gm->GetState<LoginState>() : nullptr;
    return st ? st->StateManager() : nullptr;
}

void SetText(eng::SceneObject* root, std::string_view path, const std::string& text) {
    if (auto* t = ui::FindComp<eng::Text>(root, path)) t->SetText(text);
}

// Passes no follow-up: the message panel goes on from OnTransitionOutEnd, the realm panel from
// Pick itself.
void CloseFrame(const char* id) {
    if (orn::GUIMgr* gui = orn::GUIMgr::Instance()) gui->GUIFrameMgr().Close(id, nullptr, true);
}

} // namespace

void LoginMsgFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    container_ = ui::FindObj(root, "Body/Scroll View/Viewport/Content");
    // The template sits inside the container that receives the clones, so they become its
    // siblings.
    msg_ = ui::FindObj(root, "Body/Scroll View/Viewport/Content/Msg");
    btnClose_ = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    if (eng::Button* b = btnClose_.Get())
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [] { CloseFrame(RES_ID); }));
}

// Waits for the end of the transition, so the next step does not start while the panel is still
// moving out.
void LoginMsgFrameLogic::OnTransitionOutEnd() {
    if (LoginSubStateManager* m = LoginManager()) m->NextState();
}

void LoginMsgFrameLogic::OnDestroy() {
    if (eng::Button* b = btnClose_.Get()) b->onClick.RemoveAllListeners();
}

// Meant for one call per opened frame: every call adds a clone for each message and removes none.
// The data is kept even if the widgets are not bound.
void LoginMsgFrameLogic::SetData(std::vector<proto::LoginMessage> data) {
    data_ = std::move(data);
    eng::SceneObject* tpl = msg_.Get();
    eng::SceneObject* container = container_.Get();
    if (tpl == nullptr || container == nullptr) return;
    for (std::size_t i = 0; i < data_.size(); ++i) {
        const proto::LoginMessage& m = data_[i];
        eng::SceneObject* item = eng::Instantiate(tpl, container->transform(), false);
        if (item == nullptr) continue;
        // Switched on explicitly, so the template itself can stay inactive.
        item->SetActive(true);
        eng::SceneObject* title = ui::FindObj(item, "TitleWrapper/Title");
        ui::SetActive(title, !m.title().empty());
        if (!m.title().empty()) SetText(item, "TitleWrapper/Title", m.title());
        auto* banner = ui::FindComp<orn::OrnImage>(item, "Banner");
        if (banner != nullptr) {
            if (m.banner().empty()) {
                banner->sceneObject()->SetActive(false);
            } else {
                banner->sceneObject()->SetActive(true);
                // The image may finish loading after the panel is gone, so the handler holds a
                // weak reference and tests it before use.
                eng::Weak<orn::OrnImage> weak(banner);
                // Set before SetAssetName below, so that a load which finishes at once still finds
                // its handler.
                banner->OnFinished = [weak](bool ok) {
                    orn::OrnImage* img = weak.Get();
                    if (!ok || img == nullptr) return;
                    const auto& sprite = img->sprite;
                    const eng::Texture2D* tex = sprite ? sprite->texture().get() : nullptr;
                    auto* rt = dynamic_cast<eng::RectTransform*>(img->sceneObject()->transform());
                    if (tex == nullptr || rt == nullptr) return;
                    // The width is the divisor below, so zero must not get through.
                    if (tex->width() <= 0) {
                        orn::Logger::LogWarning("login message banner has no width: {0}", img->AssetName());
                        return;
                    }
                    eng::Vector2 size = rt->sizeDelta();
                    const float width = rt->rect().width;
                    // Fits the height to the banner's width and keeps the picture's proportions: a
                    // 1000 x 400 texture in a banner 500 wide gets 400 * (500 / 1000) = 200.
                    size.y = static_cast<float>(tex->height()) * (width / static_cast<float>(tex->width()));
                    rt->SetSizeDelta(size);
                    img->sceneObject()->SetActive(true);
                };
                banner->SetAssetName(m.banner());
            }
        }
        eng::SceneObject* text = ui::FindObj(item, "TextWrapper/Text");
        ui::SetActive(text, !m.content().empty());
        if (!m.content().empty()) SetText(item, "TextWrapper/Text", m.content());
        // The line separates items, so the last has none: of three messages, items 0 and 1 show it
        // and item 2 does not.
        ui::SetActive(ui::FindObj(item, "Line"), i + 1 < data_.size());
    }
}

void LoginSelectRealmLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    proto_ = ui::FindObj(root, "Button");
}

void LoginSelectRealmLogic::SetData(const std::vector<proto::AuthRealm>& realms,
                                    const std::vector<proto::AuthUser>& users) {
    eng::SceneObject* tpl = proto_.Get();
    if (tpl == nullptr) return;
    // Holds pointers into the caller's users, which is enough because the map is used only during
    // this call.
    std::map<std::string, const proto::AuthUser*> byRealm;
    for (const proto::AuthUser& u : users) byRealm[u.realmid()] = &u; // the later user wins
    eng::Transform* parent = tpl->transform()->parent();
    for (const proto::AuthRealm& r : realms) {
        eng::SceneObject* b = eng::Instantiate(tpl, parent, false);
        if (b == nullptr) continue;
        SetText(b, "RealmName", r.name());
        SetText(b, "RealmStatus", r.status());
        auto it = byRealm.find(r.realmid());
        // A realm without a user keeps the template's text here; a user with an empty nickname is
        // shown as "No name".
        if (it != byRealm.end()) SetText(b, "UserName", it->second->nickname().empty() ? "No name" : it->second->nickname());
        b->SetActive(true);
        if (auto* button = b->GetComponent<eng::Button>()) {
            // The handler needs its own copy, because the realm belongs to the caller's list,
            // which may be gone by the time of the click.
            std::string id = r.realmid();
            button->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, id] { Pick(id); }));
        }
    }
}

// Acts only while realm selection is the current step; otherwise the pick is logged, and panel and
// chain stay as they are. Without a manager the panel is still closed, but nothing is stored.
void LoginSelectRealmLogic::Pick(const std::string& realmId) {
    LoginSubStateManager* m = LoginManager();
    // A second tap of the same frame finds the chain moved on.
    if (m != nullptr && (m->CurState() == nullptr || m->CurState()->Name() != StateSelectRealm::NAME)) {
        orn::Logger::LogWarning("realm pick ignored, step not current:{0}", realmId);
        return;
    }
    CloseFrame(RES_ID);
    if (m == nullptr) return;
    // Stored before the chain moves on, so that the following steps find the chosen realm.
    if (LoginSubStateSharedProps* p = m->Props()) p->RealmID = realmId;
    m->NextState();
}

} // namespace skarn
