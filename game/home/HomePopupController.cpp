/*
 * Queues popups and opens the first in order when the home screen is idle. Add, a home panel
 * turning ready and a popup or dialog going away all lead to Open, which checks the conditions
 * anew and opens at most one entry. The next entry therefore waits for another of these events.
 * Opened entries move to a second list, which serves as the memory of ids already shown.
 */
#include "game/home/HomePopupController.h"

#include <algorithm>

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameLayer.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "game/ui/UiSeams.h"

namespace skarn {

namespace {

using FS = orn::GUIFrame::FrameState;

constexpr const char* PANEL = "ui_panel";
constexpr const char* POPUP = "ui_popup";
constexpr const char* DIALOG = "ui_dialog";

// A layer that does not exist counts as idle. A top frame in the Hide state does not block, but a
// frame still opening does, even though it is not on top yet.
bool LayerIdle(const orn::GUIFrameMgr& fm, const char* name) {
    const orn::GUIFrameLayer* layer = fm.GetGUIFrameLayer(name);
    if (layer == nullptr) return true;
    const orn::GUIFrame* top = fm.GetTopFrame(layer);
    if (top != nullptr && top->State() != FS::Hide) return false;
    return !fm.HasOpeningFrame(layer);
}

bool HomeOnTop(const orn::GUIFrameMgr& fm) {
    const orn::GUIFrame* top = fm.GetTopFrameInReady(PANEL);
    if (top == nullptr || !top->FrameInfo() || top->FrameInfo()->ID != HomePopupController::HOME_FRAME_ID)
        return false;
    // Another panel on its way (the store, a chest show) is about to cover the home; the home's own open,
    // still in its slot as it turns Ready, is not.
    const orn::GUIFrameMgr::OpenFrameWrap* opening = fm.GetOpenFrameWrap(fm.GetGUIFrameLayer(PANEL));
    return opening == nullptr || !opening->FrameInfo ||
           opening->FrameInfo->ID == HomePopupController::HOME_FRAME_ID;
}

} // namespace

HomePopupController::HomePopupController() {
    orn::Logger::LogMsg("init HomePopupController");
}

HomePopupController::~HomePopupController() {
    OnDestroy();
}

void HomePopupController::OnStart() {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    // The flag keeps a second start from adding the handler twice, which would leave the first id
    // lost.
    if (fm == nullptr || subscribed_) return;
    handlerId_ = fm->AddStateChangedHandler(orn::SafeAction::Wrap<const orn::GUIFrameInfoPtr&, FS>(
        this, [this](const orn::GUIFrameInfoPtr& info, FS state) { OnFrameChange(info, state); }));
    subscribed_ = true;
}

void HomePopupController::OnDestroy() {
    // The destructor calls this too, so the flag limits the removal to one.
    if (!subscribed_) return;
    subscribed_ = false;
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->RemoveStateChangedHandler(handlerId_);
}

void HomePopupController::Add(HomePopupItem item) {
    // Both lists are searched, so an id is refused while it waits and also after it has opened.
    auto same = [&](const HomePopupItem& i) { return i.Id() == item.Id(); };
    if (std::any_of(items_.begin(), items_.end(), same) ||
        std::any_of(popedItems_.begin(), popedItems_.end(), same))
        return;
    items_.push_back(std::move(item));
    Open();
}

bool HomePopupController::CanOpen() const {
    if (items_.empty()) return false;
    const orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr || !HomeOnTop(*fm) || !LayerIdle(*fm, POPUP) || !LayerIdle(*fm, DIALOG)) return false;
    const ITutorialBridge* tutorial = seams::TutorialBridge();
    return tutorial == nullptr || tutorial->IsAllTutorialFinished();
}

void HomePopupController::Open() {
    if (CanOpen()) OpenTopItem();
}

void HomePopupController::SortItems() {
    // Category 1 with priority 5 gives 105 and category 0 with priority 20 gives 20, so the latter
    // opens first. A priority of 100 or more reaches into the next category: 0 with 150 comes
    // after 1 with 5.
    std::stable_sort(items_.begin(), items_.end(), [](const HomePopupItem& a, const HomePopupItem& b) {
        return a.SortKey() < b.SortKey();
    });
}

void HomePopupController::OpenTopItem() {
    if (items_.empty()) return;
    SortItems();
    popedItems_.push_back(std::move(items_.front()));
    items_.erase(items_.begin());
    // A copy: the action may add entries and move the list.
    const HomePopupItem opened = popedItems_.back();
    opened.Open();
}

void HomePopupController::OnFrameChange(const orn::GUIFrameInfoPtr& info, FS state) {
    if (!info || info->Layer == nullptr) return;
    const std::string& layer = info->Layer->Name();
    if (layer == PANEL && info->ID == HOME_FRAME_ID && state == FS::Ready) {
        Open();
        return;
    }
    const orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr || !HomeOnTop(*fm)) return;
    // Deferred to the next frame, so the layers are judged after this state change has been dealt
    // with.
    if ((layer == DIALOG || layer == POPUP) && (state == FS::Hide || state == FS::Closed))
        orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(this, [this] { Open(); }));
}

} // namespace skarn
