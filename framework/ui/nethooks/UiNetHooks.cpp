/*
 * Connects the networking layer to the interface through two stateless adapters whose addresses
 * are put into NetHooks. Block requests go to the current view, toasts to the static toast entry
 * point.
 */
#include "framework/ui/nethooks/UiNetHooks.h"

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/net/NetHooks.h"
#include "framework/ui/screens/BlockScreen.h"
#include "framework/ui/screens/CommonToast.h"

namespace orn {

namespace {

class ViewBlocker : public IScreenBlocker {
public:
    void BlockScreen(bool icon) override {
        if (IScreenBlocker* v = View()) v->BlockScreen(icon);
    }
    void UnBlockScreen(bool icon) override {
        if (IScreenBlocker* v = View()) v->UnBlockScreen(icon);
    }

private:
    // Null when the application, its game manager or the view is missing, or when the view has
    // another type; the request is then dropped.
    static BlockScreenView* View() {
        App* app = App::Instance();
        GameMgr* gm = app != nullptr ? app->GetGameMgr() : nullptr;
        return gm != nullptr ? dynamic_cast<BlockScreenView*>(gm->GetView(BlockScreenView::VIEW_ID))
                             : nullptr;
    }
};

class ToastHook : public IToast {
public:
    void ShowToast(const std::string& text) override { CommonToastLogic::ShowToast(text); }
};

// NetHooks is given bare addresses, so both objects have static storage.
ViewBlocker gBlocker;
ToastHook gToast;

} // namespace

void UiNetHooks::Install() {
    NetHooks::SetScreenBlocker(&gBlocker);
    NetHooks::SetToast(&gToast);
}

void UiNetHooks::Uninstall() {
    NetHooks::SetScreenBlocker(nullptr);
    NetHooks::SetToast(nullptr);
}

} // namespace orn
