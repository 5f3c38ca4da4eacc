#pragma once
// The settings frames that ship with the client, as "<id>.prefab": the panel "ui_user_setting" and the
// popups "ui_user_setting_graphics", "ui_user_setting_lang", "ui_user_setting_producers" and
// "ui_user_setting_account". Terms() is the page no frame opens; it is not registered.
// - Main thread only. Register is idempotent per host.
#include "platform/engine/assets/TemplateCatalog.h"

namespace skarn {

class SettingsTemplates {
public:
    static eng::TemplateBuilder Panel();
    static eng::TemplateBuilder Graphics();
    static eng::TemplateBuilder Lang();
    static eng::TemplateBuilder Producers();
    static eng::TemplateBuilder Account();
    static eng::TemplateBuilder Terms();
    static void Register();
};

} // namespace skarn
