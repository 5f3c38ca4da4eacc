/*
 * Runs two confirmation dialogs through one shared base. A static Open hands the data to the
 * frame's logic through OpenDialog; each transition in then runs UpdateUI, which rebuilds the
 * whole view by asking the subclass for its box, caption, price and own widgets. The purchase
 * click locks the buttons through clicked_ and passes to the subclass's OnPurchase, which posts a
 * trade or closes with a callback. Data must be set before the frame opens, because the fill reads
 * it from the logic's members.
 */
#include "game/store/ui/ChestDialogs.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/ToText.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/economy/HonorChestModel.h"
#include "game/economy/StoreModel.h"
#include "game/store/HonorChestController.h"
#include "game/ui/PriceButton.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

// Both paths start at the frame's root. The template is itself a child of the row parent, so
// clearing the parent's children has to spare it.
constexpr const char* ROW_TEMPLATE = "Body/ContentList/Viewport/Content/ContentItem";
constexpr const char* ROW_PARENT = "Body/ContentList/Viewport/Content";

// Opens `id` with `fill` applied to its logic: the live frame's, or a new frame's.
template <class Logic, class Fill> void OpenDialog(const char* id, Fill fill) {
    // The fill runs exactly once on either path, which lets callers move their arguments into it.
    // It also runs before Open, so the data is in place when the transition in draws the dialog.
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    // A live frame whose logic is of another type is not reused: the cast gives null and control
    // falls through to a new frame.
    if (orn::GUIFrame* f = fm->GetFrame(id)) {
        if (auto* logic = dynamic_cast<Logic*>(f->Logic())) {
            fill(*logic);
            fm->Open(id);
            return;
        }
    }
    auto logic = std::make_shared<Logic>();
    fill(*logic);
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = id;
    info->Layer = fm->GetGUIFrameLayer(ChestConfirmDialog::LAYER);
    info->Logic = std::move(logic);
    info->ClosedType = orn::GUIFrameClosedType::Destroy;
    fm->Open(info);
}

} // namespace

// ---- shared

std::string ChestConfirmDialog::RangeText(std::int32_t min, std::int32_t max) {
    // Equal bounds collapse to one number: 5 and 5 give "5", while 5 and 8 give "5-8".
    return min == max ? orn::ToText(min) : orn::ToText(min) + "-" + orn::ToText(max);
}

eng::SceneObject* ChestConfirmDialog::Find(const std::string& path) const {
    eng::SceneObject* root = root_.Get();
    return root ? ui::FindObj(root, path) : nullptr;
}

void ChestConfirmDialog::OnRootLoaded(const std::string&, std::int32_t err) {
    // After a failed load root_ stays empty, and UpdateUI returns at once on an empty root.
    if (err != 0) return;
    orn::GUIFrame* f = Owner();
    root_ = f ? f->Root() : nullptr;
    // The template serves only as the source for clones, so it is hidden before the first fill.
    if (eng::SceneObject* row = Find(ROW_TEMPLATE)) row->SetActive(false);
    if (auto* cancel = ui::FindComp<eng::Button>(root_.Get(), "BottomButtons/Cancel"))
        cancel->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this] {
            // Once a purchase has been clicked, cancel must not close the dialog underneath it.
            // The flag holds even if a click arrives although the button is disabled.
            if (clicked_) return;
            Close(nullptr);
        }));
}

void ChestConfirmDialog::OnDestroy() {
    // The listeners capture this logic, so they are taken off while root_ can still find the
    // buttons; clearing root_ first would leave nothing to look them up with.
    if (auto* cancel = ui::FindComp<eng::Button>(root_.Get(), "BottomButtons/Cancel"))
        cancel->onClick.RemoveAllListeners();
    if (auto* buy = ui::FindComp<PriceButton>(root_.Get(), "BottomButtons/Purchase"))
        buy->SetClickCallback(nullptr);
    root_ = nullptr;
}

void ChestConfirmDialog::EnableButtons(bool on) {
    for (const char* path : {"BottomButtons/Cancel", "BottomButtons/Purchase"})
        if (auto* b = ui::FindComp<eng::Button>(root_.Get(), path)) b->SetInteractable(on);
}

void ChestConfirmDialog::Close(std::function<void()> next) {
    // The delayed action carries its own copy of the id and no pointer to this logic, since the
    // frame may already be destroyed when the delay ends.
    const std::string id = FrameId();
    orn::CoroutineMgr::SetTimeout(
        [id, next = std::move(next)] {
            // The close is requested before next runs, so whatever next opens comes after this
            // dialog's close. A missing frame manager skips the close but not next.
            if (orn::GUIFrameMgr* fm = seams::FrameMgr()) fm->Close(id, nullptr, true);
            if (next) next();
        },
        CLOSE_DELAY_MS);
}

void ChestConfirmDialog::UpdateUI() {
    eng::SceneObject* root = root_.Get();
    if (root == nullptr) return;
    // The same logic may be shown again after a purchase, so each fill unlocks the buttons that
    // the last click disabled.
    clicked_ = false;
    EnableButtons(true);
    // This pointer must live as long as boxRaw is used: the honor dialog's Box() builds a new
    // object at each call, and nothing else would own it.
    const RedeemerDataPtr box = Box();
    const RedeemerData* boxRaw = box.get();
    // A box without a table row still gets a fill, with an empty title and picture in place of
    // those of an earlier box.
    redeemers::Ptr row = box ? box->Config() : nullptr;
    if (auto* img = ui::FindComp<orn::OrnImage>(root, "Body/Chest"))
        img->SetAssetName(row ? row->icon_large : "");
    if (auto* t = ui::FindComp<eng::Text>(root, "Body/ChestName")) t->SetText(row ? row->title : "");
    FillOwn();
    if (auto gold = StoreModel::GetGoldInBox(boxRaw))
        if (auto* t = ui::FindComp<eng::Text>(root, "Body/AmountGold"))
            t->SetText(RangeText(gold->min, gold->max));
    if (auto* t = ui::FindComp<eng::Text>(root, "Body/ContentLabel")) {
        const std::string values[] = {orn::ToText(StoreModel::GetMinRedeemerCountInBox(boxRaw))};
        t->SetText(orn::Localization::GetLocFormatString("ID_CHEST_CONFIRM_DIALOG_LABEL", values));
    }
    // Rows of an earlier fill go; the template stays.
    eng::SceneObject* parent = Find(ROW_PARENT);
    eng::SceneObject* tpl = Find(ROW_TEMPLATE);
    if (parent != nullptr && tpl != nullptr) {
        // The rows are collected first and destroyed afterwards, because destroying a child at
        // once would change the list being walked.
        std::vector<eng::SceneObject*> old;
        for (eng::Transform* c : parent->transform()->children())
            if (c->sceneObject() != tpl) old.push_back(c->sceneObject());
        for (eng::SceneObject* o : old)
            eng::DestroyImmediate(o);
        for (const BoxItem& item : StoreModel::GetBoxItemsInBox(boxRaw)) {
            // The clone is taken from a hidden template and is shown only after its icon and
            // amount are set.
            eng::SceneObject* clone = eng::InstantiateObject(*tpl, parent->transform(), false);
            redeemers::Ptr r = redeemers::GetById(item.redeemerId);
            if (auto* icon = ui::FindComp<orn::OrnImage>(clone, "Icon"))
                icon->SetAssetName(r ? r->icon_large : "");
            if (auto* amount = ui::FindComp<eng::Text>(clone, "Amount"))
                amount->SetText(RangeText(item.min, item.max));
            clone->SetActive(true);
        }
    }
    if (auto* buy = ui::FindComp<PriceButton>(root, "BottomButtons/Purchase")) {
        buy->SetData(Caption(), Price());
        // The flag is set before OnPurchase, so a second click during the call returns early. A
        // subclass that could not start its purchase has to clear the flag and enable the buttons
        // itself.
        buy->SetClickCallback(orn::SafeAction::Wrap<>(this, [this] {
            if (clicked_) return;
            clicked_ = true;
            EnableButtons(false);
            OnPurchase();
        }));
    }
}

// ---- honor chest

void HonorChestConfirmDialogLogic::Open() {
    auto* model = seams::FirstModel<HonorChestModel>();
    const proto::HonorChestTradeItem* offer = model ? model->GetHonorChestTradeItem() : nullptr;
    if (offer == nullptr) {
        orn::Logger::LogError("no honor chest trade item");
        return;
    }
    // Fills the logic from a copy of its own, so the dialog keeps the terms it was opened with
    // whatever later happens to the model's offer.
    const proto::HonorChestTradeItem copy = *offer;
    OpenDialog<HonorChestConfirmDialogLogic>(RES_ID,
                                             [&](HonorChestConfirmDialogLogic& l) { l.SetData(copy); });
}

RedeemerDataPtr HonorChestConfirmDialogLogic::Box() const {
    // The trade item names only the box id; the quantity is fixed at one box.
    return std::make_shared<RedeemerData>(tradeItem_.boxid(), 1);
}

void HonorChestConfirmDialogLogic::FillOwn() {
    auto* bar = ui::FindComp<orn::BlueProgressBar>(root_.Get(), "Body/progress_bar");
    if (bar == nullptr) return;
    // A player without a trophy entry counts as holding 0, so with a required amount of 50 the bar
    // is given 0 of 50.
    const RedeemerDataPtr trophies = HonorChestModel::GetUserTrophy();
    bar->SetProgress(trophies ? trophies->Quantity : 0, tradeItem_.requireamount(), false, false, false);
}

std::string HonorChestConfirmDialogLogic::Caption() const {
    return seams::LocString("ID_CHEST_CROWN_CHEST_DIALOG_OPEN");
}

RedeemerDataPtr HonorChestConfirmDialogLogic::Price() const {
    return std::make_shared<RedeemerData>(HonorChestModel::TROPHY_ID, tradeItem_.requireamount());
}

void HonorChestConfirmDialogLogic::OnPurchase() {
    auto* trader = seams::FirstController<HonorChestController>();
    // Bound weakly to this logic, as the answer may come after the dialog has been destroyed.
    // After a successful send the buttons stay locked until this handler closes the dialog.
    auto close = orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest&, orn::HttpResponse&) { Close(nullptr); });
    const bool sent = trader != nullptr && trader->Trade(close);
    // Nothing sent (too few trophies, no offer): the dialog stays and can be tapped again.
    if (!sent) {
        clicked_ = false;
        EnableButtons(true);
    }
}

// ---- box

void BoxConfirmDialogLogic::Open(RedeemerDataPtr box, RedeemerDataPtr price, bool isSpecial,
                                 std::function<void()> cb) {
    OpenDialog<BoxConfirmDialogLogic>(RES_ID, [&](BoxConfirmDialogLogic& l) {
        // Moving is allowed here because OpenDialog calls the fill once and never again.
        l.SetData(std::move(box), std::move(price), isSpecial, std::move(cb));
    });
}

void BoxConfirmDialogLogic::SetData(RedeemerDataPtr box, RedeemerDataPtr price, bool isSpecial,
                                    std::function<void()> cb) {
    box_ = std::move(box);
    price_ = std::move(price);
    isSpecial_ = isSpecial;
    cb_ = std::move(cb);
}

void BoxConfirmDialogLogic::FillOwn() {
    ui::SetActive(Find("Body/FreeIcon"), isSpecial_);
}

std::string BoxConfirmDialogLogic::Caption() const {
    return seams::LocString("ID_COMMON_BUY");
}

void BoxConfirmDialogLogic::OnPurchase() {
    // Close receives a copy of the callback and runs it after the delay, when this logic may be
    // gone. An empty callback is skipped there.
    Close(cb_);
}

} // namespace skarn
