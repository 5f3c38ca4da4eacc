/*
 * Holds process-wide pointers to the services the networking code calls and substitutes a
 * do-nothing object for an empty slot. Setters write to one shared struct and getters read it on
 * each call, so a replacement takes effect at the next getter call.
 */
#include "framework/net/NetHooks.h"

#include "framework/core/app/App.h"
#include "framework/core/log/Format.h"

namespace orn {
namespace {

class NullBlocker : public IScreenBlocker {
public:
    void BlockScreen(bool) override {}
    void UnBlockScreen(bool) override {}
};
class NullToast : public IToast {
public:
    void ShowToast(const std::string&) override {}
};
class NullDialog : public ICommonDialog {
public:
    void Open(const NetDialogData&) override {}
};
class NullLocaliser : public ILocaliser {
public:
    std::string GetCurLanguage() override { return {}; }
    std::string GetLocString(std::string_view) override { return {}; }
};
class NullTutorial : public ITutorialHook {
public:
    void EndActiveStateMechine() override {}
};

struct Slots {
    IScreenBlocker* blocker = nullptr;
    IToast* toast = nullptr;
    ICommonDialog* dialog = nullptr;
    ILocaliser* loc = nullptr;
    ITutorialHook* tutorial = nullptr;
    std::function<void()> quit;
};

// A function-local static is built on first use, so setters also work during static initialisation
// of other source files.
Slots& S() {
    static Slots s;
    return s;
}

} // namespace

// Built on the virtual GetLocString, so an implementer that supplies the plain text gets the
// formatted one too.
std::string ILocaliser::GetLocFormatString(std::string_view id, std::int32_t arg) {
    return Format(GetLocString(id), arg);
}

void NetHooks::SetScreenBlocker(IScreenBlocker* s) {
    S().blocker = s;
}
void NetHooks::SetToast(IToast* s) {
    S().toast = s;
}
void NetHooks::SetCommonDialog(ICommonDialog* s) {
    S().dialog = s;
}
void NetHooks::SetLocaliser(ILocaliser* s) {
    S().loc = s;
}
void NetHooks::SetTutorial(ITutorialHook* s) {
    S().tutorial = s;
}
void NetHooks::SetQuitAction(std::function<void()> quit) {
    S().quit = std::move(quit);
}

// The reference names whatever is set at this moment. Fetch it again after a slot change instead
// of keeping it.
IScreenBlocker& NetHooks::ScreenBlocker() {
    static NullBlocker n;
    return S().blocker ? *S().blocker : n;
}
IToast& NetHooks::Toast() {
    static NullToast n;
    return S().toast ? *S().toast : n;
}
ICommonDialog& NetHooks::CommonDialog() {
    static NullDialog n;
    return S().dialog ? *S().dialog : n;
}
ILocaliser& NetHooks::Localiser() {
    static NullLocaliser n;
    return S().loc ? *S().loc : n;
}
ITutorialHook& NetHooks::Tutorial() {
    static NullTutorial n;
    return S().tutorial ? *S().tutorial : n;
}
// A custom action replaces the application's Exit rather than running before it. With neither
// available, the call does nothing.
void NetHooks::Quit() {
    if (S().quit) {
        S().quit();
    } else if (App* app = App::Instance()) {
        app->Exit();
    }
}
bool NetHooks::HasScreenBlocker() {
    return S().blocker != nullptr;
}
bool NetHooks::HasLocaliser() {
    return S().loc != nullptr;
}
// Also drops the quit action, so Quit goes back to the application's Exit.
void NetHooks::Reset() {
    S() = Slots{};
}

} // namespace orn
