/*
 * Runs the graphics-quality popup and reads and writes the preference behind it. One table ties
 * each choice to its stored text, server level, label and button path, and the index into it is
 * what buttons, borders and Select share. A click asks the controller for the matching performance
 * profile; the answer decides whether the choice is stored, after which the buttons are refreshed
 * and a delayed close is started.
 */
#include "game/social/settings/ui/UserSettingGraphicsLogic.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/services/LocLangService.h"
#include "game/social/settings/UserSettingController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

// Here name is the text written to the preference, and label is the key of a translated string.
struct Choice {
    const char* name;
    std::int32_t level;
    const char* label;
    const char* path;
};
// The order is fixed by SelectHigh to SelectAuto, which pass 0 to 3, and by AUTO. A new entry also
// needs larger buttons_ and borders_ arrays in the class.
constexpr std::array<Choice, 4> CHOICES = {{
    {"high", 10, "ID_USER_SETTING_GRAPHICS_HIGH", "Body/Scroll View/Viewport/Content/High"},
    {"medium", 5, "ID_USER_SETTING_GRAPHICS_MEDIUM", "Body/Scroll View/Viewport/Content/Medium"},
    {"low", 1, "ID_USER_SETTING_GRAPHICS_LOW", "Body/Scroll View/Viewport/Content/Low"},
    {"auto", 0, "ID_USER_SETTING_GRAPHICS_AUTO", "Body/Scroll View/Viewport/Content/Auto"},
}};
// Must remain the index of the "auto" entry above.
constexpr int AUTO = 3;

// The index of the stored choice, or -1 when it names none.
int StoredIndex(const std::string& q) {
    for (std::size_t i = 0; i < CHOICES.size(); ++i)
        if (q == CHOICES[i].name) return static_cast<int>(i);
    return -1;
}

void CloseFrame(std::string_view id) {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
}

} // namespace

// A stored text is returned as it is, even one that the table does not know; callers resolve that
// through StoredIndex.
std::string UserSettingGraphicsLogic::GetQuanlilty() {
    return eng::Prefs::HasKey(PREF_KEY) ? eng::Prefs::GetString(PREF_KEY) : std::string(CHOICES[AUTO].name);
}

void UserSettingGraphicsLogic::SetQuanlity(std::string_view quality) {
    eng::Prefs::SetString(PREF_KEY, quality);
    eng::Prefs::Save();
}

int UserSettingGraphicsLogic::GetQuanliltyLevel() {
    const int i = StoredIndex(GetQuanlilty());
    return i < 0 ? 0 : CHOICES[static_cast<std::size_t>(i)].level;
}

std::string UserSettingGraphicsLogic::GetUIText() {
    const int i = StoredIndex(GetQuanlilty());
    // The index is replaced before the table is read, as -1 would reach outside it.
    return LocLangService::GetLocString(CHOICES[static_cast<std::size_t>(i < 0 ? AUTO : i)].label);
}

void UserSettingGraphicsLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    // After a failed load the weak references stay empty, and setBtnStatus and OnDestroy skip
    // them.
    if (err != 0 || root == nullptr) return;
    for (std::size_t i = 0; i < CHOICES.size(); ++i) {
        eng::Button* b = ui::FindComp<eng::Button>(root, CHOICES[i].path);
        buttons_[i] = b;
        borders_[i] = b ? ui::FindObj(b->sceneObject(), "Border") : nullptr;
        if (b != nullptr) {
            // A copy for the listener, which runs long after the loop variable is gone.
            const int choice = static_cast<int>(i);
            b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, choice] { Select(choice); }));
        }
    }
    btnClose_ = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    // Closes at once, without the delay that follows a choice, and needs nothing from this object.
    if (eng::Button* c = btnClose_.Get()) c->onClick.AddListener([] { CloseFrame(ID); });
}

void UserSettingGraphicsLogic::OnTransitionInBegin() {
    setBtnStatus();
}

void UserSettingGraphicsLogic::OnDestroy() {
    // The buttons are held weakly and may already be gone, so each is tested before its listeners
    // are removed.
    if (eng::Button* c = btnClose_.Get()) c->onClick.RemoveAllListeners();
    for (auto& b : buttons_)
        if (eng::Button* p = b.Get()) p->onClick.RemoveAllListeners();
}

void UserSettingGraphicsLogic::setBtnStatus() {
    // With "medium" stored the index is 1: that button is disabled and its border shown, the
    // others are enabled without one. An unknown text gives -1, so no choice is marked.
    const int stored = StoredIndex(GetQuanlilty());
    for (std::size_t i = 0; i < CHOICES.size(); ++i) {
        eng::Button* b = buttons_[i].Get();
        if (b == nullptr) continue;
        const bool current = stored == static_cast<int>(i);
        b->SetInteractable(!current);
        ui::SetActive(borders_[i].Get(), current);
    }
}

void UserSettingGraphicsLogic::Select(int choice) {
    const Choice& c = CHOICES[static_cast<std::size_t>(choice)];
    // Picking the current choice again sends no request and leaves the popup open.
    if (GetQuanlilty() == c.name) return;
    auto* controller = seams::FirstController<UserSettingController>();
    if (controller == nullptr) return;
    const bool isAuto = choice == AUTO;
    controller->GetPerformanceProfile(
        c.level, orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
                     this, [this, name = std::string(c.name), isAuto](orn::HttpRequest& req, orn::HttpResponse& rsp) {
                         // A refused automatic choice passes this line: it is not stored and the
                         // callback is not run, but the popup still closes.
                         if (!rsp.OK() && !isAuto) return;
                         if (rsp.OK()) {
                             SetQuanlity(name);
                             if (callback) callback(req, rsp);
                         }
                         // Has to follow SetQuanlity, because it reads the choice back from the
                         // preference.
                         setBtnStatus();
                         Close();
                     }));
}

void UserSettingGraphicsLogic::Close() {
    orn::CoroutineMgr::SetTimeout(orn::SafeAction::Wrap<>(this,
                                                          [this] {
                                                              // The owner is looked up when the timer fires, since
                                                              // the frame may have gone during the delay.
                                                              orn::GUIFrame* f = Owner();
                                                              if (f == nullptr || !f->FrameInfo()) return;
                                                              CloseFrame(f->FrameInfo()->ID);
                                                          }),
                                  CLOSE_DELAY_MS);
}

} // namespace skarn
