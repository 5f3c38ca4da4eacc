#pragma once
// The log-in screens that ship with the client, added to the host's built-in template catalogue: the
// start-up screen "ui/ui_login_init", the background "ui/ui_login_bg", and the frames "ui_login",
// "ui_login_error", "ui_login_fatal", "ui_login_maintenance", "ui_login_msg" and "ui_login_select_realm"
// (as "<id>.prefab"). Only the child paths the screens bind are laid out; panels and groups start hidden and
// each fixed text is its own name.
// - Main thread only. Register is idempotent per host; it also registers the "template" asset kind.
namespace skarn {

class LoginTemplates {
public:
    // The bundle asset kind whose payload names a template of the built-in catalogue; loading it
    // instantiates that template (an unknown name is refused). Packaged screens are assets of this kind.
    static constexpr const char* TEMPLATE_KIND = "template";

    static void Register();
    static void RegisterTemplateKind();
};

} // namespace skarn
