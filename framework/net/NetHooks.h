#pragma once
// What the networking layer needs of the user interface, the texts and the tutorial, as five non-owning
// slots.
// - Each implementer sets its slot when it starts and clears it (Set...(nullptr)) when it is destroyed.
// - An empty slot acts as a null object: nothing is shown, texts are empty, the language is "".
// - Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace eng {
class Object;
}

namespace orn {

class IScreenBlocker {
public:
    virtual ~IScreenBlocker() = default;
    virtual void BlockScreen(bool loadingIcon) = 0;
    virtual void UnBlockScreen(bool loadingIcon) = 0;
};

class IToast {
public:
    virtual ~IToast() = default;
    virtual void ShowToast(const std::string& text) = 0;
};

// The common dialog's content as the networking layer fills it: a title, a text and one confirm button.
struct NetDialogData {
    std::string Title;
    std::string Content;
    std::string ConfirmLabel;
    std::function<void()> ConfirmAction;
    bool CloseAfterClick = true;
};

class ICommonDialog {
public:
    virtual ~ICommonDialog() = default;
    virtual void Open(const NetDialogData& data) = 0;
};

class ILocaliser {
public:
    virtual ~ILocaliser() = default;
    virtual std::string GetCurLanguage() = 0;
    virtual std::string GetLocString(std::string_view id) = 0;
    // The text of `id` used as a composite format with one argument.
    virtual std::string GetLocFormatString(std::string_view id, std::int32_t arg);
    // The font of the current language, or null while none is loaded.
    virtual std::shared_ptr<eng::Object> GetCurFont() { return nullptr; }
};

class ITutorialHook {
public:
    virtual ~ITutorialHook() = default;
    virtual void EndActiveStateMechine() = 0;
};

class NetHooks {
public:
    static void SetScreenBlocker(IScreenBlocker* s);
    static void SetToast(IToast* s);
    static void SetCommonDialog(ICommonDialog* s);
    static void SetLocaliser(ILocaliser* s);
    static void SetTutorial(ITutorialHook* s);
    // The quit action of the maintenance dialog; the application's Exit unless replaced.
    static void SetQuitAction(std::function<void()> quit);

    static IScreenBlocker& ScreenBlocker();
    static IToast& Toast();
    static ICommonDialog& CommonDialog();
    static ILocaliser& Localiser();
    static ITutorialHook& Tutorial();
    static void Quit();

    static bool HasScreenBlocker();
    static bool HasLocaliser();
    // Empties every slot.
    static void Reset();
};

} // namespace orn
