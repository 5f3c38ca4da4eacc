/*
 * Runs the shared dialog: opening goes through the queue, loading finds the parts, and the start
 * of each transition in redraws the whole view from data_. Because one frame serves many messages,
 * UpdateView has to set or hide every optional part, or the last message would show through. It
 * also rebuilds PlayAnim, which callers can run to fly the shown redeemers. Clicks look up their
 * entry in data_ and either close the dialog, with the action as completion, or run the action
 * directly.
 */
#include "game/ui/CommonDialog.h"

#include "framework/core/log/ToText.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Layout.h"
#include "platform/engine/ui/RectTransform.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

// Without a flight service the completion runs at once, so a caller waiting on it still goes on. A
// flight starts at the object's position with z set to 0, or at a default position when the object
// is gone.
void Fly(const RedeemerData& r, eng::SceneObject* from, std::function<void()> done) {
    IRedeemerFlight* flight = seams::RedeemerFlight();
    if (flight == nullptr) {
        if (done) done();
        return;
    }
    const eng::Vector3 p = from ? from->transform()->position() : eng::Vector3();
    flight->PlayRedeemerSeqAnim(r, eng::Vector3(p.x, p.y, 0.0f), std::move(done));
}

} // namespace

std::shared_ptr<CommonDialogLogic> CommonDialogLogic::Open(CommonDialogDataPtr data) {
    // Even an idle dialog shows the data on a later frame, like every queued open.
    return OpenQueued(std::move(data), IdleOpen::Queue);
}

std::shared_ptr<CommonDialogLogic> CommonDialogLogic::Open(const std::string& title,
                                                           const std::string& content) {
    auto data = std::make_shared<CommonDialogData>();
    data->Title = title;
    data->Content = content;
    // No action and closing set to true: the OK button just dismisses the dialog.
    data->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(seams::LocString("ID_COMMON_OK"),
                                                                             nullptr, true, nullptr);
    return Open(std::move(data));
}

void CommonDialogLogic::Close(Completion next) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    // The completion is wrapped because `next` may be empty, as it is for a button without an
    // action.
    fm->Close(
        RES_ID,
        [next = std::move(next)] {
            if (next) next();
        },
        true);
}

void CommonDialogLogic::OnInitialize() {
    MarkFramed();
}

void CommonDialogLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    // After a failed load the part pointers stay null, which is why UpdateView checks them before
    // use.
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    FindParts(*root);
    redeemers_ = ui::FindObj(root, "Body/Redeemers");
    toggle_ = ui::FindComp<eng::Toggle>(root, "Body/ToggleWrapper/Toggle");
    toggleLabel_ = ui::FindComp<eng::Text>(root, "Body/ToggleWrapper/Toggle/Label");
}

void CommonDialogLogic::OnButton(ButtonEntry entry) {
    if (!data_) return;
    // A copy of the shared pointer keeps the entry alive while its action runs, even if that
    // action leads to data_ being replaced.
    CommonDialogData::ButtonPtr b = (*data_).*entry;
    if (!b) return;
    if (b->CloseAfterClicked) {
        Close(b->ButtonCallback);
    } else if (b->ButtonCallback) {
        b->ButtonCallback();
    }
}

void CommonDialogLogic::OnTransitionInBegin() {
    MarkShown();
    UpdateView();
}

void CommonDialogLogic::UpdateView() {
    // Cleared first so that a flight from the previous message cannot be played for this one. If
    // the data has both a single redeemer and a row, the row's flight is assigned later and wins.
    PlayAnim = nullptr;
    static const CommonDialogData empty;
    const CommonDialogData& d = data_ ? *data_ : empty;
    if (titleText_) titleText_->SetText(d.Title);
    if (contentText_) {
        contentText_->SetText(d.Content);
        contentText_->sceneObject()->SetActive(!d.Content.empty());
    }
    if (remarkText_) {
        remarkText_->SetText(d.Remark);
        remarkText_->sceneObject()->SetActive(!d.Remark.empty());
    }

    // Single redeemer.
    if (d.RedeemerData && redeemer_ != nullptr) {
        const RedeemerDataPtr r = d.RedeemerData;
        eng::SceneObject* image = ui::FindObj(redeemer_, "Image");
        if (redeemers::Ptr row = r->Config()) {
            if (orn::OrnImage* icon = ui::Icon(image)) icon->SetAssetName(row->icon_small);
        }
        if (auto* t = ui::FindComp<eng::Text>(redeemer_, "Text")) t->SetText(orn::ToText(r->Quantity));
        redeemer_->SetActive(true);
        if (d.PlayAnim) {
            // PlayAnim may run after the image is destroyed, so it holds the image weakly but
            // shares ownership of the redeemer.
            eng::Weak<eng::SceneObject> img(image);
            PlayAnim = [r, img](Completion done) { Fly(*r, img.Get(), std::move(done)); };
        }
    } else {
        ui::SetActive(redeemer_, false);
    }

    // Row of up to three.
    if (!d.RedeemerIcons.empty() && redeemers_ != nullptr) {
        static const char* const slots[] = {"Redeemer", "Redeemer (1)", "Redeemer (2)"};
        // Two icons give n = 2, so the third slot is hidden; five icons give n = 3 and the last
        // two are not shown.
        const std::size_t n = std::min<std::size_t>(d.RedeemerIcons.size(), 3);
        auto flights =
            std::make_shared<std::vector<std::pair<RedeemerDataPtr, eng::Weak<eng::SceneObject>>>>();
        for (std::size_t i = 0; i < 3; ++i) {
            eng::SceneObject* slot = ui::FindObj(redeemers_, slots[i]);
            if (i >= n) {
                ui::SetActive(slot, false);
                continue;
            }
            const RedeemerDataPtr& r = d.RedeemerIcons[i];
            eng::SceneObject* icon = ui::FindObj(slot, "IconBG/Icon");
            if (r) {
                if (redeemers::Ptr row = r->Config()) {
                    if (orn::OrnImage* a = ui::Icon(icon)) a->SetAssetName(row->icon_large);
                }
                if (auto* q = ui::FindComp<eng::Text>(slot, "Quantity")) q->SetText(orn::ToText(r->Quantity));
                // Only slots with a redeemer are listed, so the flight code can dereference each
                // one.
                flights->emplace_back(r, eng::Weak<eng::SceneObject>(icon));
            }
            ui::SetActive(slot, true);
        }
        redeemers_->SetActive(true);
        if (d.PlayAnim) {
            PlayAnim = [flights](Completion done) {
                // Callers apply rewards in the completion: it runs once, at the first flight that lands.
                auto once = std::make_shared<Completion>(std::move(done));
                for (const auto& [r, icon] : *flights) {
                    Fly(*r, icon.Get(), [once] {
                        // With three flights, the first to land takes the completion out of the
                        // shared holder; the other two find it empty and return.
                        if (!*once) return;
                        // Moved out and cleared before the call, so a landing that happens during
                        // c() cannot run it a second time.
                        Completion c = std::move(*once);
                        *once = nullptr;
                        c();
                    });
                }
            };
        }
    } else {
        ui::SetActive(redeemers_, false);
    }

    // Toggle.
    if (toggle_ != nullptr) {
        // Hiding the wrapper takes the toggle and its label along; a toggle without a parent is
        // hidden itself.
        eng::Transform* wrapper = toggle_->transform()->parent();
        eng::SceneObject* wrapObj = wrapper ? wrapper->sceneObject() : toggle_->sceneObject();
        if (d.Togglelabel.empty()) {
            wrapObj->SetActive(false);
        } else {
            wrapObj->SetActive(true);
            if (toggleLabel_) toggleLabel_->SetText(d.Togglelabel);
            // The toggle is reused, so the listener of an earlier message must go or it would hear
            // this one's changes. The starting value is set without notifying, so the new callback
            // hears only later changes.
            toggle_->onValueChanged.RemoveAllListeners();
            toggle_->SetIsOnWithoutNotify(d.ToggleValue);
            if (d.ToggleOnValueChanged) toggle_->onValueChanged.AddListener(d.ToggleOnValueChanged);
            // Done after the label is set, so the layout fits the new text in this same frame.
            if (auto* rt = dynamic_cast<eng::RectTransform*>(toggle_->transform())) eng::RebuildNow(rt);
        }
    }

    ShowButtons(d);
}

void CommonDialogNetHook::Open(const orn::NetDialogData& data) {
    auto d = std::make_shared<CommonDialogData>();
    d->Title = data.Title;
    d->Content = data.Content;
    d->ConfirmButtonData = std::make_shared<CommonDialogData::ButtonData>(
        data.ConfirmLabel, data.ConfirmAction, data.CloseAfterClick, nullptr);
    CommonDialogLogic::Open(std::move(d));
}

void CommonDialogLogic::OnDestroy() {
    ReleaseButtons();
}

} // namespace skarn
