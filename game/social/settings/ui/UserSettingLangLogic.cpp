/*
 * Fills the language popup when its root loads and turns a row click into a confirmed language
 * change. OnRootLoaded clones a template row for each dictionary entry and gives the clone's
 * button a listener that leads to OnRowClicked. Confirming the dialog opened there stores the
 * chosen code and then asks for the restart. OnDestroy takes the listeners off again through the
 * weak references gathered while the rows were built.
 */
#include "game/social/settings/ui/UserSettingLangLogic.h"

#include "framework/core/app/SafeAction.h"
#include "game/services/LocLangService.h"
#include "game/services/LocalizationMgr.h"
#include "game/social/settings/ui/UserSettingPopups.h"
#include "game/ui/CommonDialog.h"
#include "game/ui/UiFind.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {

void UserSettingLangLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = err == 0 && f ? f->Root() : nullptr;
    if (root == nullptr) return;
    close_ = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    if (eng::Button* b = close_.Get()) b->onClick.AddListener([] { settings::CloseFrame(ID); });
    eng::SceneObject* content = ui::FindObj(root, CONTENT);
    eng::SceneObject* tpl = ui::FindObj(content, "Button");
    if (content == nullptr || tpl == nullptr) return;
    LocalizationMgr& loc = LocalizationMgr::Instance();
    const std::string cur = loc.GetCurLanguage();
    for (const auto& [code, name] : loc.GameLanguageDict) {
        eng::SceneObject* row = eng::Instantiate(tpl, content->transform(), false);
        if (row == nullptr) continue;
        row->SetName("Button_" + code);
        if (auto* label = ui::FindComp<eng::Text>(row, "IconText/Text")) label->SetText(name);
        ui::SetActive(ui::FindObj(row, "Border"), code == cur);
        if (auto* b = row->GetComponent<eng::Button>()) {
            // The code and name are copied into the listener, since it runs after the loop's
            // bindings are gone; SafeAction covers the case that the logic itself is gone by then.
            b->onClick.AddListener(
                orn::SafeAction::Wrap<>(this, [this, code = code, name = name] { OnRowClicked(code, name); }));
            rows_.emplace_back(b);
        }
        // Switched on only after label, border and listener are set, so a row cloned from an
        // inactive template appears complete.
        row->SetActive(true);
    }
}

void UserSettingLangLogic::OnDestroy() {
    if (eng::Button* b = close_.Get()) b->onClick.RemoveAllListeners();
    for (auto& r : rows_)
        if (eng::Button* b = r.Get()) b->onClick.RemoveAllListeners();
    rows_.clear();
}

void UserSettingLangLogic::OnRowClicked(const std::string& code, const std::string& name) {
    // The current language is read again at click time rather than taken from the border drawn at
    // load.
    if (code == LocalizationMgr::Instance().GetCurLanguage()) {
        settings::CloseFrame(ID);
        return;
    }
    auto data = std::make_shared<CommonDialogData>();
    data->Title = LocLangService::GetLocString("ID_USER_SETTING_CHANGE_LANG_CONFIRM_TITLE");
    data->Content = LocLangService::GetLocString("ID_USER_SETTING_CHANGE_LANG_CONFIRM_MESSAGE") + " " + name;
    data->Remark = LocLangService::GetLocString("ID_USER_SETTING_CHANGE_LANG_CONFIRM_TIP");
    // Cancelling has no callback, so the stored language stays as it was.
    data->CancelButtonData = std::make_shared<CommonDialogData::ButtonData>(
        LocLangService::GetLocString("ID_COMMON_CANCEL"), nullptr, true, nullptr);
    // The confirm captures only the code: the restart ends this logic's application.
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        LocLangService::GetLocString("ID_COMMON_OK"),
        [code] {
            LocalizationMgr::Instance().SetCurLanguage(code);
            settings::RestartApp();
        },
        true, nullptr);
    CommonDialogLogic::Open(data);
}

} // namespace skarn
