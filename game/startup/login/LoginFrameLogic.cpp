/*
 * Runs the main log-in screen. The load callback binds the widgets through weak references and
 * measures the path of the running strip; later calls switch the button, status and progress
 * groups on and off. One flag holds the bar's mode: measured, where the caller sets the fill, or
 * looping, where the bar stays full and Update moves the strip.
 */
#include "game/startup/login/LoginFrameLogic.h"

#include <cmath>
#include <string>

#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/config/AppDef.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectTransform.h"

namespace skarn {
namespace {

// The strip moves by a fixed share of its range per frame, so its speed follows the frame rate.
constexpr float kStripStep = 0.018f;

std::string LocFormat(std::string_view id, const std::string& arg) {
    const std::string values[] = {arg};
    return orn::Localization::GetLocFormatString(id, values);
}

} // namespace

void LoginFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    eng::SceneObject* top = ui::FindObj(root, "top");
    eng::SceneObject* bottom = ui::FindObj(root, "bottom");
    top_ = top;
    bottom_ = bottom;
    txtVersion_ = ui::FindComp<eng::Text>(top, "Info/Version");
    txtAid_ = ui::FindComp<eng::Text>(top, "Info/Aid");
    progressBar_ = ui::FindComp<orn::OrnProgressBar>(bottom, "Progress/orn_progress_bar");
    eng::SceneObject* strip = ui::FindObj(bottom, "Progress/orn_progress_bar/front_mask/Image");
    eng::SceneObject* end = ui::FindObj(bottom, "Progress/orn_progress_bar/front_mask/End");
    fakeProgress_ = strip ? dynamic_cast<eng::RectTransform*>(strip->transform()) : nullptr;
    statusText_ = ui::FindComp<eng::Text>(bottom, "Status/Text");
    if (eng::Text* v = txtVersion_.Get()) v->SetText(LocFormat("ID_LOGIN_VERSION_LABEL", AppDef::Version));
    if (eng::Text* a = txtAid_.Get()) a->SetText("");
    SetBar(0.0f);
    // The strip's initial position is the start of its run and the End marker is the limit. Update
    // cannot have moved the strip yet, as it was unbound until now. With a start of -200 and a
    // limit of 300 the range is 500, so each frame moves it by 500 * 0.018 = 9.
    if (eng::RectTransform* s = fakeProgress_.Get()) minX_ = s->anchoredPosition().x;
    if (end != nullptr) {
        if (auto* e = dynamic_cast<eng::RectTransform*>(end->transform())) maxX_ = e->anchoredPosition().x;
    }
    rangeX_ = maxX_ - minX_;
}

void LoginFrameLogic::Update() {
    if (!loop_) return;
    eng::RectTransform* s = fakeProgress_.Get();
    if (s == nullptr) return;
    eng::Vector2 p = s->anchoredPosition();
    p.x += rangeX_ * kStripStep;
    // Past the limit the strip jumps back to its start and the overshoot is dropped: with limits
    // -200 and 300, 295 + 9 = 304 becomes -200.
    if (p.x > maxX_) p.x = minX_;
    s->SetAnchoredPosition(p);
}

// Finds the group by name on each call, so no reference to it is kept.
void LoginFrameLogic::SetGroup(const char* name, bool on) {
    ui::SetActive(ui::FindObj(bottom_.Get(), name), on);
}

void LoginFrameLogic::SetStrip(bool on) {
    if (eng::RectTransform* s = fakeProgress_.Get()) s->sceneObject()->SetActive(on);
}

void LoginFrameLogic::SetBar(float fill) {
    if (orn::OrnProgressBar* bar = progressBar_.Get()) bar->SetPercent(fill);
}

// Clears the loop flag so that Update leaves the strip alone, and empties the bar so that a
// measured phase begins at zero.
void LoginFrameLogic::ShowProgress() {
    loop_ = false;
    SetBar(0.0f);
    SetStrip(false);
    SetGroup("Buttons", false);
    SetGroup("Status", true);
    SetGroup("Progress", true);
}

// The strip is not put back to its start, so it goes on from where the last loop left it.
void LoginFrameLogic::ShowLoopProgerss() {
    loop_ = true;
    SetBar(1.0f);
    SetStrip(true);
    SetGroup("Buttons", false);
    SetGroup("Status", true);
    SetGroup("Progress", true);
}

void LoginFrameLogic::HideProgress() {
    loop_ = false;
    SetGroup("Status", false);
    SetGroup("Progress", false);
}

void LoginFrameLogic::HideProgressStatus() { SetGroup("Status", false); }

// Buttons take the place of status and progress. HideLoginButtons does not bring those back; that
// takes one of the progress calls.
void LoginFrameLogic::ShowLoginButtons() {
    SetGroup("Buttons", true);
    SetGroup("Status", false);
    SetGroup("Progress", false);
}

void LoginFrameLogic::HideLoginButtons() { SetGroup("Buttons", false); }

// Uses the bar's own scale, where 0 is empty and 1 is full. Changes of 0.0001 or less are skipped,
// so repeated calls with the same value do not touch the widget.
void LoginFrameLogic::UpdateProgress(float percent) {
    orn::OrnProgressBar* bar = progressBar_.Get();
    if (bar == nullptr) return;
    if (std::fabs(bar->Percent() - percent) > 0.0001f) bar->SetPercent(percent);
}

void LoginFrameLogic::SetStatus(const std::string& status) {
    if (eng::Text* t = statusText_.Get()) t->SetText(status);
}

// An empty result can mean an empty status or a text that is not bound.
std::string LoginFrameLogic::GetStatus() const {
    eng::Text* t = statusText_.Get();
    return t ? t->text() : std::string();
}

// Also activates the line, so the template may keep it hidden until the id is known.
void LoginFrameLogic::SetAid(const std::string& aid) {
    eng::Text* t = txtAid_.Get();
    if (t == nullptr) return;
    t->SetText(LocFormat("ID_LOGIN_AID_LABEL", aid));
    t->sceneObject()->SetActive(true);
}

} // namespace skarn
