/*
 * Drives the settings panel's small pages and holds the close and restart helpers shared with the
 * other settings popups. Each page finds its widgets when the root loads and keeps them weakly;
 * its setters write straight to those widgets. The credits page also moves its text in Update
 * until it has scrolled out, then closes itself.
 */
#include "game/social/settings/ui/UserSettingPopups.h"

#include "framework/core/app/App.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/math/Quaternion.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

namespace settings {
void CloseFrame(const std::string& id) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
}
void RestartApp() {
    if (orn::App* app = orn::App::Instance()) app->Restart();
}
} // namespace settings

namespace {
// Folds the three failures, a load error, no owner and no root, into one null, so a page needs a
// single check.
eng::SceneObject* RootOf(const orn::GUIFrameLogic& logic, std::int32_t err) {
    orn::GUIFrame* f = logic.Owner();
    return err == 0 && f ? f->Root() : nullptr;
}
} // namespace

// The text is not stored: before Bind has found the label, or after the label is gone, the call
// has no effect.
void UserSettingProducersLogic::SetText(const std::string& text) {
    if (eng::Text* t = names_.Get()) t->SetText(text);
}

void UserSettingProducersLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (eng::SceneObject* root = RootOf(*this, err)) Bind(*root);
}

void UserSettingProducersLogic::Bind(eng::SceneObject& root) {
    names_ = ui::FindComp<eng::Text>(&root, "Names");
    close_ = ui::FindComp<eng::Button>(&root, "Button");
    if (eng::Button* b = close_.Get()) b->onClick.AddListener([] { settings::CloseFrame(ID); });
}

void UserSettingProducersLogic::OnDestroy() {
    if (eng::Button* b = close_.Get()) b->onClick.RemoveAllListeners();
}

void UserSettingProducersLogic::Update() {
    eng::Text* t = names_.Get();
    // Waiting for a text keeps the popup from scrolling and closing itself before SetText has been
    // called on an empty label.
    if (t == nullptr || t->text().empty()) return;
    auto* rt = dynamic_cast<eng::RectTransform*>(t->sceneObject()->transform());
    if (rt == nullptr) return;
    // Along the text's own up axis, in its parent's units (a world-space step would follow the canvas scale).
    const eng::Vector3 step = rt->localRotation() * eng::Vector3{0.0f, SPEED * eng::Time::unscaledDeltaTime(), 0.0f};
    // At 60 frames a second a step is about 110 / 60 = 1.83 units, and a 0.1 second frame moves
    // 11, so the speed does not depend on the frame rate. An unrotated text 1100 units high
    // starting at anchored y 0 takes about ten seconds.
    rt->SetLocalPosition(rt->localPosition() + step);
    if (rt->anchoredPosition().y > rt->rect().height) settings::CloseFrame(ID);
}

void UserSettingAccountLogic::SetAid(const std::string& aid) {
    if (eng::Text* t = textAid_.Get()) t->SetText("AID: " + aid);
}

void UserSettingAccountLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    eng::SceneObject* root = RootOf(*this, err);
    if (root == nullptr) return;
    btnClose_ = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    btnLogout_ = ui::FindComp<eng::Button>(root, "Body/Scroll View/Viewport/Content/Logout");
    textAid_ = ui::FindComp<eng::Text>(root, "Body/Aid");
    // Neither listener captures the logic, so no SafeAction wrapper is needed here.
    if (eng::Button* b = btnLogout_.Get()) b->onClick.AddListener([] { settings::RestartApp(); });
    if (eng::Button* b = btnClose_.Get()) b->onClick.AddListener([] { settings::CloseFrame(ID); });
}

void UserSettingAccountLogic::OnDestroy() {
    if (eng::Button* b = btnLogout_.Get()) b->onClick.RemoveAllListeners();
    if (eng::Button* b = btnClose_.Get()) b->onClick.RemoveAllListeners();
}

void UserSettingTermsLogic::SetTitle(const std::string& text) {
    if (eng::Text* t = textTitle_.Get()) t->SetText(text);
}

// Like the title, the content reaches the page only once OnRootLoaded has found its label.
void UserSettingTermsLogic::SetText(const std::string& text) {
    if (eng::Text* t = textContent_.Get()) t->SetText(text);
}

void UserSettingTermsLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    eng::SceneObject* root = RootOf(*this, err);
    if (root == nullptr) return;
    textTitle_ = ui::FindComp<eng::Text>(root, "Title/Text");
    textContent_ = ui::FindComp<eng::Text>(root, "ScrollView/Viewport/Content/Text");
}

} // namespace skarn
