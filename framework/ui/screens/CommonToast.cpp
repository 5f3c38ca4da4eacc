/*
 * Shows short texts, one per interval, as rising and fading items taken from a pool. ShowToast
 * queues a text in the frame's logic and opens the frame when needed; Update waits until the pool
 * is loaded and ToastInterval has passed, then ShowNextToast fills an item and starts its tweens.
 * When the item's alpha tween ends, its callback gives it back to the pool and the item rewinds
 * for its next use. SetData comes before Show, so that the item has its text and callback when it
 * starts.
 */
#include "framework/ui/screens/CommonToast.h"

#include "framework/core/time/CoroutineMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/app/SafeAction.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/frames/GUIMgr.h"
#include "framework/ui/pool/ObjectPool.h"
#include "platform/engine/camera/Screen.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/time/Time.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/tween/Tweener.h"

namespace orn {

// --- item

void CommonToastItem::EnsureInit() {
    // Both SetData and Show come through here; a pooled item keeps its references and tween setup
    // on later uses.
    if (inited_) return;
    inited_ = true;
    CacheReferences();
    InitTween();
}

void CommonToastItem::CacheReferences() {
    eng::SceneObject* root = sceneObject();
    root_ = root;
    if (root == nullptr) return;
    tweenPos_ = root->GetComponent<eng::TweenPosition>();
    tweenAlpha_ = root->GetComponent<eng::TweenAlpha>();
    if (eng::Transform* content = root->transform()->Find("Content")) {
        eng::SceneObject* c = content->sceneObject();
        contentTxt_ = c->GetComponent<eng::Text>();
        textTweenAlpha_ = c->GetComponent<eng::TweenAlpha>();
    }
}

// On a 1920 by 1080 screen the item rises from (960, 540) to (960, 864). The size is read once per
// item, so a later change of resolution is not followed.
void CommonToastItem::InitTween() {
    const float w = static_cast<float>(eng::Screen::width());
    const float h = static_cast<float>(eng::Screen::height());
    if (eng::TweenPosition* p = tweenPos_.Get()) {
        p->from = {w * 0.5f, h * 0.5f, 0.0f};
        p->to = {w * 0.5f, h * 0.8f, 0.0f};
        p->duration = RISE_TIME;
        p->SetEnabled(false);
    }
    if (eng::TweenAlpha* a = tweenAlpha_.Get()) {
        a->from = 0.8f;
        a->to = 0.1f;
        a->duration = FADE_TIME;
        a->delay = FADE_DELAY;
        a->SetEnabled(false);
        // Only this tween reports its end. The text's tween has the same duration and delay, so
        // one signal serves for both, and the weak pointer covers an item destroyed before it
        // comes.
        eng::Weak<CommonToastItem> self(this);
        a->SetOnFinished([self] {
            if (CommonToastItem* item = self.Get()) item->OnAnimationEnded();
        });
    }
    if (eng::TweenAlpha* a = textTweenAlpha_.Get()) {
        a->from = 1.0f;
        a->to = 0.1f;
        a->duration = FADE_TIME;
        a->delay = FADE_DELAY;
        a->SetEnabled(false);
    }
}

void CommonToastItem::SetData(const std::string& text, FinishCallback callback) {
    // An empty text returns before the callback is stored, leaving the item unchanged. AddContent
    // already keeps such texts out of the queue.
    if (text.empty()) return;
    EnsureInit();
    callback_ = std::move(callback);
    UpdateView(text);
}

void CommonToastItem::Show() {
    EnsureInit();
    if (eng::SceneObject* r = root_.Get()) r->SetActive(true);
    if (eng::TweenPosition* p = tweenPos_.Get()) p->PlayForward();
    if (eng::TweenAlpha* a = tweenAlpha_.Get()) a->PlayForward();
    if (eng::TweenAlpha* a = textTweenAlpha_.Get()) a->PlayForward();
}

void CommonToastItem::UpdateView(const std::string& text) {
    if (eng::Text* t = contentTxt_.Get()) t->SetText(text);
}

void CommonToastItem::OnAnimationEnded() {
    eng::Weak<CommonToastItem> self(this);
    if (callback_) {
        // The call goes through a copy, since the callback may destroy the item and callback_ with
        // it.
        FinishCallback cb = callback_;
        cb(this);
    }
    if (self.Get() == nullptr) return; // the callback destroyed the item
    if (eng::SceneObject* r = root_.Get()) r->SetActive(false);
    // The tweens are rewound so that the next Show starts from their first values, not from where
    // this run stopped.
    if (eng::TweenPosition* p = tweenPos_.Get()) p->ResetToBeginning();
    if (eng::TweenAlpha* a = tweenAlpha_.Get()) a->ResetToBeginning();
    if (eng::TweenAlpha* a = textTweenAlpha_.Get()) a->ResetToBeginning();
}

// --- logic

CommonToastLogic::CommonToastLogic() = default;
CommonToastLogic::~CommonToastLogic() = default;

void CommonToastLogic::ShowToast(const std::string& content) {
    GUIMgr* gui = GUIMgr::Instance();
    if (gui == nullptr) return;
    GUIFrameMgr& fm = gui->GUIFrameMgr();
    GUIFrame* frame = fm.GetFrame(RES_ID);
    if (frame == nullptr) {
        auto logic = std::make_shared<CommonToastLogic>();
        // Queued before Open, so the text is already waiting while the root and the pool load.
        logic->AddContent(content);
        auto info = std::make_shared<GUIFrameInfo>();
        info->ID = RES_ID;
        info->Layer = fm.GetGUIFrameLayer("ui_foreground");
        info->Logic = std::move(logic);
        info->ClosedType = GUIFrameClosedType::OutOfScreen;
        fm.Open(info);
        return;
    }
    if (auto* logic = dynamic_cast<CommonToastLogic*>(frame->Logic())) logic->AddContent(content);
    const GUIFrame::FrameState s = frame->State();
    // In the other states the frame is left as it is, and the queued text waits for Update.
    if (s == GUIFrame::FrameState::Hide || s == GUIFrame::FrameState::Loaded) fm.Open(RES_ID);
}

void CommonToastLogic::AddContent(const std::string& content) {
    if (content.empty()) return;
    contentQueue_.push_back(content);
    startToShowToast_ = true;
}

void CommonToastLogic::OnRootLoaded(const std::string& name, std::int32_t err) {
    GUIFrameLogic::OnRootLoaded(name, err);
    if (err != 0) return;
    GUIFrame* frame = Owner();
    eng::SceneObject* root = frame != nullptr ? frame->Root() : nullptr;
    if (root == nullptr) return;
    if (toastPool_) toastPool_->Release();
    toastPool_ = std::make_unique<ObjectPool>(CommonToastItem::RedeemerToastPath, PoolInitCapacity, root,
                                              ObjectPool::HideType::Deactive);
    // Loading starts at the end of the frame. The pool is tested again there because OnDestroy may
    // have dropped it by then.
    CoroutineMgr::EndOfFrame(SafeAction::Wrap(this, [this] {
        if (toastPool_) toastPool_->Load();
    }));
}

void CommonToastLogic::OnDestroy() {
    GUIFrameLogic::OnDestroy();
    if (toastPool_) toastPool_->Release();
    toastPool_.reset();
}

void CommonToastLogic::Update() {
    GUIFrameLogic::Update();
    if (!toastPool_) return;
    secSinceLastToast_ += eng::Time::deltaTime();
    if (!startToShowToast_ || !toastPool_->IsReady() || secSinceLastToast_ < ToastInterval) return;
    secSinceLastToast_ = 0.0f;
    ShowNextToast();
    if (contentQueue_.empty()) {
        startToShowToast_ = false;
        // An emptied queue counts as a full interval already waited, so a text added later shows
        // at the next Update. While texts remain, the timer restarts from 0 and keeps them apart.
        secSinceLastToast_ = ToastInterval;
    }
}

void CommonToastLogic::ShowNextToast() {
    if (contentQueue_.empty()) return;
    std::string text = std::move(contentQueue_.front());
    // The text is taken off before Get: when no clone can be made, this one is dropped and the
    // queue moves on.
    contentQueue_.pop_front();
    eng::SceneObject* go = toastPool_->Get(true);
    if (go == nullptr) return;
    auto* item = go->GetComponent<CommonToastItem>();
    if (item == nullptr) {
        Logger::LogError("toast item has no CommonToastItem: {0}", go->name());
        // Without this Put the pool would go on counting the object as handed out.
        toastPool_->Put(go);
        return;
    }
    item->SetData(text, SafeAction::Wrap<CommonToastItem*>(
                            this, [this](CommonToastItem* i) { ToastFinishedCallback(i); }));
    go->transform()->SetAsLastSibling();
    item->Show();
}

void CommonToastLogic::ToastFinishedCallback(CommonToastItem* item) {
    // Put parks and deactivates the object at once; the item's own rewinding follows in
    // OnAnimationEnded after this returns.
    if (item == nullptr || !toastPool_) return;
    toastPool_->Put(item->sceneObject());
}

} // namespace orn
