#pragma once
// The settings panel "ui_user_setting" on "ui_panel" (closed type Deactive): the nine server-side settings
// as two switches and seven toggles, the graphics, language and credits popups, and the account, terms,
// privacy and support buttons, which go to the game's own pages or to the publisher SDK by authenticator.
// - A missing settings record reads as an empty one: every control off, and a click asks for on.
// - A click computes the new state from the record, never from the control; every answer refreshes from
//   the record, so a refused toggle flips back.
// - The four SDK handlers are subscribed from root load to destroy, and reach the logic weakly.
// - Popup descriptors and logics are built on first use and kept with this logic.
// - Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "framework/ui/frames/GUIFrame.h"
#include "game/services/MarloLoginType.h"
#include "platform/engine/scene/Object.h"

namespace eng {
class Button;
class Text;
} // namespace eng
namespace orn {
class UserSettingToggle;
}

namespace skarn {

class MarloSDKListener;
class UserSettingAccountLogic;
class UserSettingGraphicsLogic;
class UserSettingLangLogic;
class UserSettingProducersLogic;

class UserSettingLogic : public orn::GUIFrameLogic, public eng::Tracked {
public:
    static constexpr const char* ID = "ui_user_setting";
    static constexpr const char* LAYER = "ui_panel";
    static constexpr const char* BASE = "vertical_tab_panel/con/con_tab_content/";
    static constexpr int SETTING_COUNT = 9;

    ~UserSettingLogic() override;

    // The panel's descriptor: on "ui_panel", closed type Deactive; null without a frame manager.
    static orn::GUIFrameInfoPtr MakeInfo();

    void OnRootLoaded(const std::string& name, std::int32_t err) override;
    void OnTransitionInBegin() override;
    void OnTransitionInEnd() override;
    void OnDestroy() override;

    void OnUserDataChanged();
    void ChangeUserSetting(const std::string& key, bool on);
    void OnGraphicsBtnClick();
    void OnLangBtnClick();
    void OnProducersBtnClick();
    void OnAccountBtnClick();
    void OnTermsBtnClick();
    void OnPrivacyBtnClick();
    void OnSupportBtnClick();

    void OnMarloBindResult(bool success, std::int64_t appUid, const std::string& appToken, MarloLoginType ty);
    void OnMarloSwitchAccountFinish(std::int64_t appUid, const std::string& appToken, MarloLoginType ty);
    void OnMarloSwitchAccountFailed(MarloLoginType ty, std::int32_t code);
    void OnIdentified();

    void ensureGraphicsUI();
    void ensureLangUI();
    void ensureProducersUI();
    void ensureAccountUI();

    const std::shared_ptr<UserSettingGraphicsLogic>& GraphicsLogic() const { return graphicsLogic; }
    const std::shared_ptr<UserSettingLangLogic>& LangLogic() const { return langLogic; }
    const std::shared_ptr<UserSettingProducersLogic>& ProducersLogic() const { return producersLogic; }
    const std::shared_ptr<UserSettingAccountLogic>& AccountLogic() const { return accountLogic; }

private:
    void CacheReferences(eng::SceneObject& root);
    void RegisterHandlers();
    void UnregisterHandlers();
    void AddMarloSdkListeners();
    void RemoveMarloSdkListeners();
    void RefreshGraphicsLabel();
    // Switch index 0 music, 1 sound; toggles follow.
    bool SettingOn(int index) const;

    eng::Weak<eng::Button> switches_[2];
    eng::Weak<orn::UserSettingToggle> toggles_[SETTING_COUNT - 2];
    eng::Weak<eng::Button> graphics, lang, account, terms, privacy, support, producers;
    eng::Weak<eng::Text> graphicsText_;

    orn::GUIFrameInfoPtr graphicsUI, langUI, producersUI, accountUI;
    std::shared_ptr<UserSettingGraphicsLogic> graphicsLogic;
    std::shared_ptr<UserSettingLangLogic> langLogic;
    std::shared_ptr<UserSettingProducersLogic> producersLogic;
    std::shared_ptr<UserSettingAccountLogic> accountLogic;

    // The listener subscribed to, so removal reaches the same one even after the proxy was remade.
    std::weak_ptr<MarloSDKListener> sdkListener_;
};

} // namespace skarn
