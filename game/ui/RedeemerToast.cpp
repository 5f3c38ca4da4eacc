/*
 * Queues obtained redeemers and plays a pooled toast for them at a fixed pace. ShowToast adds the
 * list to the logic of the existing frame, or opens a new frame whose logic already holds it. Once
 * the root is loaded the pool is created, and Update then takes one entry per interval, binds it
 * to a copy and starts its tweens. The end of the alpha tween closes the loop: OnAnimEnd runs the
 * callback that puts the copy back in the pool.
 */
#include "game/ui/RedeemerToast.h"

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "framework/core/log/ToText.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/ImgPool.h"
#include "framework/ui/pool/ObjectPool.h"
#include "framework/ui/images/OrnImage.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Texture2D.h"
#include "platform/engine/ui/tween/Tweener.h"
#include "protocol/item_store.pb.h"

namespace skarn {

// ---- item

void RedeemerToastItem::OnCreate() {
    root = sceneObject();
    tweenAlpha = root->GetComponent<eng::TweenAlpha>();
    tweenPos = root->GetComponent<eng::TweenPosition>();
    redeemerIcon = ui::FindComp<eng::Image>(root, "Icon");
    redeemerName = ui::FindComp<eng::Text>(root, "Name");
    redeemerQuantity = ui::FindComp<eng::Text>(root, "Amount");
    const float w = static_cast<float>(eng::Screen::width());
    const float h = static_cast<float>(eng::Screen::height());
    if (tweenPos) {
        // Both tweens stay disabled while they are set up, so nothing moves until Show plays them.
        tweenPos->SetEnabled(false);
        tweenPos->worldSpace = false;
        // The path is a share of the screen size read at creation: on a 1000 by 2000 screen the
        // toast rises from (500, 1000) to (500, 1600).
        tweenPos->from = eng::Vector3(w * 0.5f, h * 0.5f, 0.0f);
        tweenPos->to = eng::Vector3(w * 0.5f, h * 0.8f, 0.0f);
        tweenPos->duration = 1.4f;
    }
    if (tweenAlpha) {
        tweenAlpha->SetEnabled(false);
        tweenAlpha->from = 1.0f;
        tweenAlpha->to = 0.1f;
        // The fade waits 0.7 s and then runs 0.7 s, so it ends at 1.4 s together with the rise.
        // That is why its finish alone can stand for the end of the whole animation.
        tweenAlpha->duration = 0.7f;
        tweenAlpha->delay = 0.7f;
        tweenAlpha->SetOnFinished(orn::SafeAction::Wrap<>(this, [this] { OnAnimEnd(); }));
    }
}

// A null redeemer is ignored, and the copy keeps its earlier redeemer and callback.
void RedeemerToastItem::SetData(RedeemerDataPtr r, Callback cb) {
    if (!r) return;
    redeemer = std::move(r);
    callback = std::move(cb);
    Refresh();
}

void RedeemerToastItem::Refresh() {
    if (!redeemer) return;
    redeemers::Ptr row = redeemer->Config();
    if (redeemerName) redeemerName->SetText(row ? row->title : redeemer->ID);
    if (redeemerQuantity) redeemerQuantity->SetText("x" + orn::ToText(redeemer->Quantity));
    if (!row) return;
    orn::ImgPool* pool = orn::ImgPool::Find();
    if (pool == nullptr) return;
    // The request carries the redeemer it was made for. OnIcon compares pointers, not ids, so a
    // second redeemer with the same id counts as a different one and waits for its own answer.
    RedeemerDataPtr asked = redeemer;
    pool->GetImg(row->icon_small,
                 orn::SafeAction::Wrap<const std::string&, const std::shared_ptr<eng::Texture2D>&, int>(
                     this, [this, asked](const std::string&, const std::shared_ptr<eng::Texture2D>& tex,
                                         int code) { OnIcon(asked, tex, code); }));
}

void RedeemerToastItem::OnIcon(const RedeemerDataPtr& asked, const std::shared_ptr<eng::Texture2D>& tex,
                               int code) {
    // A pooled copy may show another redeemer by now.
    if (asked != redeemer) return;
    if (code != 0) {
        orn::Logger::LogError("load redeemer icon err:" + orn::ToText(code));
        return;
    }
    if (redeemerIcon == nullptr || !tex) return;
    redeemerIcon->SetSprite(orn::OrnImage::MakeSprite(tex, eng::Vector4()));
    redeemerIcon->sceneObject()->SetActive(true);
}

void RedeemerToastItem::Show() {
    root->SetActive(true);
    if (tweenPos) tweenPos->PlayForward();
    if (tweenAlpha) tweenAlpha->PlayForward();
}

// The callback runs first, while the copy is still active, and may already return it to the pool.
// It must not start this copy again, because the lines after it hide the root and rewind both
// tweens for the next Show.
void RedeemerToastItem::OnAnimEnd() {
    if (callback) callback(this);
    root->SetActive(false);
    if (tweenPos) tweenPos->ResetToBeginning();
    if (tweenAlpha) tweenAlpha->ResetToBeginning();
}

// ---- frame logic

RedeemerToastFrameLogic::RedeemerToastFrameLogic() = default;
// Defined here, where ObjectPool is a complete type: the header only forward-declares it, and the
// unique_ptr needs the full type to delete the pool.
RedeemerToastFrameLogic::~RedeemerToastFrameLogic() = default;

void RedeemerToastFrameLogic::ShowToast(const ProtoRedeemerList* list) {
    if (list == nullptr || list->empty()) return;
    ShowToast(RedeemerDataHelper::ParseRedeemerDataList(list));
}

void RedeemerToastFrameLogic::ShowToast(const RedeemerDataList& list) {
    orn::GUIFrameMgr* fm = seams::FrameMgr();
    if (fm == nullptr) return;
    if (orn::GUIFrame* f = fm->GetFrame(RES_ID)) {
        if (auto* logic = dynamic_cast<RedeemerToastFrameLogic*>(f->Logic())) logic->AddRedeemers(list);
        // Declined (with the manager's warning) when it is displayed already; the queue is shown all the
        // same.
        fm->Open(RES_ID);
        return;
    }
    auto logic = std::make_shared<RedeemerToastFrameLogic>();
    // Filled before the frame is opened, so the entries are already waiting when the root and the
    // pool become ready.
    logic->AddRedeemers(list);
    auto info = std::make_shared<orn::GUIFrameInfo>();
    info->ID = RES_ID;
    info->Layer = fm->GetGUIFrameLayer(LAYER);
    info->Logic = logic;
    info->ClosedType = orn::GUIFrameClosedType::OutOfScreen;
    fm->Open(info);
}

// Null entries are dropped here because SetData would ignore them and the copy would replay its
// last redeemer. The flag is raised only with something in the queue and lowered when Update
// empties it, which is what lets Update call front() without a check.
void RedeemerToastFrameLogic::AddRedeemers(const RedeemerDataList& list) {
    for (const RedeemerDataPtr& r : list)
        if (r) redeemersQueue_.push_back(r);
    if (!redeemersQueue_.empty()) StartToShowToast = true;
}

void RedeemerToastFrameLogic::OnRootLoaded(const std::string&, std::int32_t) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (root == nullptr) return;
    toastPool_ = std::make_unique<orn::ObjectPool>(RedeemerToastItem::RedeemerToastPath, PoolInitCapacity,
                                                   root, orn::ObjectPool::HideType::Deactive);
    // The load is put off to the end of the frame, so the pool is checked again when the call
    // runs.
    orn::CoroutineMgr::EndOfFrame(orn::SafeAction::Wrap<>(this, [this] {
        if (toastPool_) toastPool_->Load();
    }));
}

void RedeemerToastFrameLogic::OnDestroy() {
    if (toastPool_) toastPool_->Release();
}

void RedeemerToastFrameLogic::Update() {
    if (!StartToShowToast || !toastPool_ || !toastPool_->IsReady()) return;
    // Time counts only while entries wait and the pool is ready, and restarts from zero after each
    // toast, so the first toast of a new batch also waits the full interval. With 0.1 s frames the
    // sum passes 0.38 on the fourth frame, and the 0.02 s left over is discarded, giving a toast
    // every 0.4 s.
    secSinceLastToast += eng::Time::deltaTime();
    if (secSinceLastToast < ToastInterval) return;
    secSinceLastToast = 0.0f;
    // The entry leaves the queue before a copy is asked for, so if the pool gives none this entry
    // is skipped and the queue moves on.
    RedeemerDataPtr r = redeemersQueue_.front();
    redeemersQueue_.pop_front();
    if (eng::SceneObject* copy = toastPool_->Get(true)) {
        if (auto* item = copy->GetComponent<RedeemerToastItem>()) {
            // Held weakly because the copy may be destroyed before its animation ends; the
            // callback then has nothing to put back.
            eng::Weak<eng::SceneObject> weakCopy(copy);
            item->SetData(
                r, orn::SafeAction::Wrap<RedeemerToastItem*>(this, [this, weakCopy](RedeemerToastItem*) {
                    if (eng::SceneObject* c = weakCopy.Get(); c && toastPool_) toastPool_->Put(c);
                }));
            item->Show();
        }
    }
    if (redeemersQueue_.empty()) StartToShowToast = false;
}

} // namespace skarn
