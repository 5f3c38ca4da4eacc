/*
 * Drives the two popups. The common popup reuses one logic: opens go through the queue, and the
 * start of each transition in fills the view from data_ and makes the buttons live again. Its
 * clicks ask for the close first and then run the action, without waiting for the close to finish.
 * The info popup makes a new logic for each open, which holds its own two texts until the frame
 * shows them.
 */
#include "game/ui/CommonPopup.h"

#include "framework/core/log/ToText.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/ui/FrameOpenQueue.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using FS = orn::GUIFrame::FrameState;

// Used for the info popup alone, though it takes the layer name from the common popup: both
// classes name the same layer.
orn::GUIFrameInfoPtr Descriptor(orn::GUIFrameMgr& fm, const char* id,
                                std::shared_ptr<orn::GUIFrameLogic> logic, orn::GUIFrameClosedType closed) {
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    info->Layer = fm.GetGUIFrameLayer(CommonPopupLogic::LAYER);
    info->Logic = std::move(logic);
    info->ClosedType = closed;
    return info;
}

} // namespace

void CommonPopupLogic::Open(CommonPopupDataPtr data) {
    OpenQueued(std::move(data), IdleOpen::ShowAtOnce);
}

void CommonPopupLogic::Open(const std::string& title, const std::string& content) {
    auto data = std::make_shared<CommonPopupData>();
    data->Title = title;
    data->Content = content;
    // No action and closing set to true: the OK button just dismisses the popup.
    data->ConfirmButtonData = std::make_shared<CommonPopupData::ButtonData>(seams::LocString("ID_COMMON_OK"),
                                                                            nullptr, true, nullptr);
    Open(std::move(data));
}

void CommonPopupLogic::OnInitialize() {
    MarkFramed();
}

void CommonPopupLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    FindParts(*root);
    redeemerIcon_ = ui::FindComp<orn::OrnImage>(root, "Body/Redeemer/Image");
    redeemerQuantity_ = ui::FindComp<eng::Text>(root, "Body/Redeemer/Text");
    eng::Button* close = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    // Kept weakly for OnDestroy, since the button may be gone before this logic is.
    closeWeak_ = close;
    if (close) close->onClick.AddListener([this] { CloseSelf(); });
}

void CommonPopupLogic::CloseSelf() {
    if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(RES_ID, nullptr, true);
}

void CommonPopupLogic::OnButton(ButtonEntry entry) {
    // A quick second click on a closing button finds closing_ set and stops here, so the action
    // does not run twice.
    if (closing_ || !data_) return;
    // The copied pointer keeps the entry alive through the close and the action, whatever happens
    // to data_ meanwhile.
    CommonPopupData::ButtonPtr b = (*data_).*entry;
    if (!b) return;
    if (b->CloseAfterClicked) {
        orn::GUIFrame* f = Owner();
        // Only a close the frame manager takes makes the buttons dead; a refused one leaves them live.
        if (f != nullptr && f->State() == FS::Ready) closing_ = true;
        CloseSelf();
    }
    // Reached whether or not the close was taken, so a refused close still runs the action, and a
    // further click can run it again.
    if (b->ButtonCallback) b->ButtonCallback();
}

void CommonPopupLogic::OnTransitionInBegin() {
    MarkShown();
    // The logic is reused, so without this reset the buttons would stay dead after the first
    // closing click.
    closing_ = false;
    static const CommonPopupData empty;
    const CommonPopupData& d = data_ ? *data_ : empty;
    if (titleText_) titleText_->SetText(d.Title);
    if (contentText_) {
        // An empty text is not written because its object is hidden on the next line; the old text
        // stays there unseen.
        if (!d.Content.empty()) contentText_->SetText(d.Content);
        contentText_->sceneObject()->SetActive(!d.Content.empty());
    }
    if (remarkText_) {
        if (!d.Remark.empty()) remarkText_->SetText(d.Remark);
        remarkText_->sceneObject()->SetActive(!d.Remark.empty());
    }
    if (d.RedeemerData && redeemer_ != nullptr) {
        // A redeemer without a config row keeps the icon already there, but its quantity is still
        // updated.
        if (redeemers::Ptr row = d.RedeemerData->Config()) {
            if (redeemerIcon_) redeemerIcon_->SetAssetName(row->icon_small);
        }
        if (redeemerQuantity_) redeemerQuantity_->SetText(orn::ToText(d.RedeemerData->Quantity));
        redeemer_->SetActive(true);
    } else {
        ui::SetActive(redeemer_, false);
    }
    ShowButtons(d);
}

void CommonPopupLogic::OnDestroy() {
    // The listener captures `this`, so it is removed before the logic goes.
    if (eng::Button* b = closeWeak_.Get()) b->onClick.RemoveAllListeners();
    ReleaseButtons();
}

void CommonInfoPopupLogic::Open(const std::string& title, const std::string& content) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    // The texts are copied into the logic, so the caller's strings need not outlive a wait in the
    // queue.
    auto logic = std::make_shared<CommonInfoPopupLogic>(title, content);
    // Asked from answers and timers too: one asked while another screen holds the layer waits for it.
    frames::OpenWhenFree(Descriptor(*fm, RES_ID, logic, orn::GUIFrameClosedType::Destroy));
}

void CommonInfoPopupLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    titleText_ = ui::FindComp<eng::Text>(root, "Title/Text");
    contentText_ = ui::FindComp<eng::Text>(root, "Body/Scroll View/Viewport/Content/TextWrapper/Text");
    eng::Button* close = ui::FindComp<eng::Button>(root, "Title/CloseButton");
    closeWeak_ = close;
    // This listener captures nothing and closes by id, so unlike the common popup's it does not
    // depend on the logic's lifetime.
    if (close)
        close->onClick.AddListener([] {
            if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(RES_ID, nullptr, true);
        });
}

void CommonInfoPopupLogic::OnTransitionInBegin() {
    // The parts are null if the root failed to load, hence the checks.
    if (titleText_) titleText_->SetText(title);
    if (contentText_) contentText_->SetText(content);
}

void CommonInfoPopupLogic::OnDestroy() {
    if (eng::Button* b = closeWeak_.Get()) b->onClick.RemoveAllListeners();
}

} // namespace skarn
