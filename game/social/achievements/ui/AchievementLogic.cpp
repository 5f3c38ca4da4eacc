/*
 * Fills the achievements list and runs the claim sequence of its rows. An opening screen asks the
 * controller for the list, and the user-changed event then rebuilds the rows from the model's
 * tasks. A tap on a row's button sends the claim; a good answer starts the fade-out and the reward
 * flight, and the clip's end event comes back through the row's container into OnFadeoutEnd, which
 * moves the task on and refills the row. Rows share their UserTask with the model, so a change
 * made by a row is seen by the next rebuild too.
 */
#include "game/social/achievements/ui/AchievementLogic.h"

#include <string>

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/scene/GameCamera.h"
#include "framework/core/scene/SceneMgr.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnProgressBars.h"
#include "game/data/RedeemerData.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/achievements/AchievementController.h"
#include "game/social/achievements/AchievementModel.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;

// The function-local static makes the registration happen once, however many containers are built
// or copied. Both constructors call it, so the clip's event name is bound before a container can
// receive it.
void RegisterEvents() {
    static const bool once = [] {
        eng::AnimationEvents::Register<AchievementItemContainer>("FadeoutEnd", &AchievementItemContainer::FadeoutEnd);
        return true;
    }();
    (void)once;
}

} // namespace

AchievementItemContainer::AchievementItemContainer() {
    RegisterEvents();
}

// Copies only the base: cb starts empty in the copy, and the row that holds the copy sets its own
// in Find. A copied cb would report the fade-out to the row it was cloned from.
AchievementItemContainer::AchievementItemContainer(const AchievementItemContainer& o) : eng::Behaviour(o) {
    RegisterEvents();
}

void AchievementItemContainer::FadeoutEnd() {
    if (cb) cb();
}

AchievementItem::~AchievementItem() = default;

void AchievementItem::OnCreated() {
    orn::OrnDynamicScrollViewItem::OnCreated();
    Find();
}

// Looks up the children by path and hooks the click and fade-out callbacks. OnCreated and SetData
// both call it, so whichever comes first does the work, and found_ keeps the other from adding a
// second click listener. The row's copy constructor copies only the base, so a cloned row starts
// with found_ false and finds its own children.
void AchievementItem::Find() {
    if (found_) return;
    found_ = true;
    eng::SceneObject* root = sceneObject();
    desc = ui::FindComp<eng::Text>(root, "Container/Desc");
    for (int i = 0; i < 2; ++i) {
        const std::string path = "Container/Redeemers/Redeemer" + std::to_string(i);
        redeemer[i] = ui::FindObj(root, path);
        redeemerImage[i] = ui::FindComp<orn::OrnImage>(root, path + "/Image");
        redeemerNum[i] = ui::FindComp<eng::Text>(root, path + "/Text");
    }
    progress = ui::FindComp<orn::OrnProgressBar>(root, "Container/Progress");
    btnClaim = ui::FindComp<eng::Button>(root, "Container/BtnClaim");
    claimed = ui::FindObj(root, "Container/Claimed");
    animator = ui::FindComp<eng::Animator>(root, "Container");
    container = ui::FindComp<AchievementItemContainer>(root, "Container");
    eng::Weak<AchievementItem> self(this);
    if (eng::Button* b = btnClaim.Get())
        b->onClick.AddListener([self] {
            if (AchievementItem* item = self.Get()) item->OnClaimClicked();
        });
    if (AchievementItemContainer* c = container.Get())
        c->cb = [self] {
            if (AchievementItem* item = self.Get()) item->OnFadeoutEnd();
        };
}

// Removes every listener of the button, including ones added from elsewhere.
void AchievementItem::OnDestroy() {
    if (eng::Button* b = btnClaim.Get()) b->onClick.RemoveAllListeners();
    if (AchievementItemContainer* c = container.Get()) c->cb = nullptr;
}

// Binds the row to a list element and makes the claim button answer again by clearing _clicked. A
// null element, one of another type or one without a task drops userTask, and OnClaimClicked then
// ignores taps.
void AchievementItem::SetData(const orn::ScrollElement* element) {
    Find();
    _clicked = false;
    const auto* e = dynamic_cast<const Element*>(element);
    if (e == nullptr || !e->task || !e->task->Task) {
        userTask.reset();
        return;
    }
    userTask = e->task;
    Fill();
}

// Needs userTask and its Task to be set; SetData checks both before the call.
void AchievementItem::Fill() {
    const UserTask& t = *userTask;
    const task& row = *t.Task;
    const std::string args[] = {std::to_string(row.target)};
    if (eng::Text* d = desc.Get()) d->SetText(orn::Localization::GetLocFormatString(row.title, args));
    if (orn::OrnProgressBar* p = progress.Get()) {
        // A target of 0 counts as complete, which also keeps the division away from zero.
        // Otherwise 30 of 120 gives 0.25; a count above the target gives more than 1 and is passed
        // on unclamped.
        p->SetPercent(row.target == 0 ? 1.0f
                                      : static_cast<float>(static_cast<double>(t.UserTargetNum) /
                                                           static_cast<double>(row.target)));
        // Only the count is coloured, the target stays outside the tag: 3 of 10 shows a white 3
        // before "/10", and from 10 on the count turns to the second colour.
        const char* colour = t.UserTargetNum < row.target ? "#FFFFFF" : "#ACE323";
        p->SetText(std::string("<color=") + colour + ">" + std::to_string(t.UserTargetNum) + "</color>/" +
                   std::to_string(row.target));
    }
    // Three states: claimed shows the mark, complete but unclaimed shows the button, incomplete
    // shows neither. Both objects are set in each branch because a reused row still carries the
    // state of its last task.
    if (t.ClaimedAt != 0) {
        ui::SetActive(btnClaim.Get() ? btnClaim.Get()->sceneObject() : nullptr, false);
        ui::SetActive(claimed.Get(), true);
    } else {
        ui::SetActive(btnClaim.Get() ? btnClaim.Get()->sceneObject() : nullptr, t.UserTargetNum >= row.target);
        ui::SetActive(claimed.Get(), false);
    }
    const RedeemerDataList rewards = t.Rewards();
    for (std::size_t i = 0; i < 2; ++i) {
        // Hidden first, so a slot without a reward does not keep the one of an earlier task. The
        // row has two slots; further rewards are not drawn here.
        ui::SetActive(redeemer[i].Get(), false);
        if (i >= rewards.size() || !rewards[i]) continue;
        ui::SetActive(redeemer[i].Get(), true);
        redeemers::Ptr conf = rewards[i]->Config();
        if (orn::OrnImage* img = redeemerImage[i].Get(); img && conf) img->SetAssetName(conf->icon_small);
        if (eng::Text* n = redeemerNum[i].Get()) n->SetText(std::to_string(rewards[i]->Quantity));
    }
}

void AchievementItem::OnClaimClicked() {
    if (_clicked || !userTask || !userTask->Task) return;
    _clicked = true;
    AchievementController* c = seams::FirstController<AchievementController>();
    if (c == nullptr) return;
    eng::Weak<AchievementItem> self(this);
    c->Claim(userTask->Task->id, [self](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (AchievementItem* item = self.Get()) item->OnClaimed(rsp.OK());
    });
}

// Starts the fade-out and the reward flight only. The task stays unchanged until OnFadeoutEnd, so
// the old content remains visible while it fades.
void AchievementItem::OnClaimed(bool ok) {
    if (!ok || !userTask) return;
    if (eng::Animator* a = animator.Get()) {
        // A "Fadein" still pending from an earlier refill is cleared, so that it cannot compete
        // with the fade-out.
        a->ResetTrigger("Fadein");
        a->SetTrigger("Fadeout");
    }
    eng::Vector3 point;
    orn::GameMgr* gm = seams::Gm();
    eng::Camera* cam = gm ? gm->SceneMgr().Camera().EngineCamera() : nullptr;
    if (eng::Button* b = btnClaim.Get(); b && cam) {
        // The flight starts at the button's place on the screen, with the depth dropped.
        point = cam->WorldToScreenPoint(b->transform()->position());
        point.z = 0.0f;
    }
    IRedeemerFlight* flight = seams::RedeemerFlight();
    if (flight == nullptr) return;
    for (const auto& r : userTask->Rewards())
        if (r) flight->PlayRedeemerSeqAnim(*r, point, nullptr);
}

// Asks the model for the task that follows this type and target and writes it into the shared
// UserTask. Without a next one, ClaimedAt becomes 1: Fill only tests it against zero, so any
// non-zero value serves as the mark.
void AchievementItem::OnFadeoutEnd() {
    if (!userTask || !userTask->Task) return;
    AchievementModel* m = seams::FirstModel<AchievementModel>();
    task::Ptr next = m ? m->GetNextTask(userTask->Task->task_type, userTask->Task->target) : nullptr;
    if (next)
        userTask->Task = next;
    else
        userTask->ClaimedAt = 1;
    // Goes through SetData rather than Fill because that also clears _clicked. The element can be
    // a local, as SetData keeps only the shared task. With a count of 12 and a next target of 50,
    // the row now shows 12/50 and no button.
    const Element e(userTask);
    SetData(&e);
    if (eng::Animator* a = animator.Get()) a->SetTrigger("Fadein");
}

orn::GUIFrameInfoPtr AchievementLogic::MakeFrameInfo(std::shared_ptr<AchievementLogic> logic) {
    return seams::DeactiveFrameInfo(ID, LAYER, std::move(logic));
}

AchievementLogic::AchievementLogic() : registered(&seams::GameBus) {}

AchievementLogic::~AchievementLogic() {
    Unregister();
}

// Both pointers are borrowed and may be null; the methods below check them before use.
void AchievementLogic::OnInitialize() {
    controller = seams::FirstController<AchievementController>();
    model = seams::FirstModel<AchievementModel>();
}

void AchievementLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(ID, ITopBar::TopBarStyle::PanelTitle,
                                 orn::Localization::GetLocString("ID_ACHIEVEMENT_TITLE"));
    scrollView = ui::FindComp<orn::OrnDynamicScrollView>(root, "orn_vertical_tab_panel_anim/con/con_tab_content/achievement");
    loading = ui::FindObj(root, "orn_vertical_tab_panel_anim/con/con_tab_content/achievement/Loading");
    // Registered after the lookups, so the first event already finds the scroll view. After a
    // failed load this line is not reached and no event is handled.
    registered.Register({{GGE::ACHIEVEMENT_USER_CHAGED, {this, &AchievementLogic::OnUserDataChanged}}});
}

// The answer's handler only hides the loading mark, whether the request succeeded or not. The rows
// themselves arrive through OnUserDataChanged.
void AchievementLogic::OnTransitionInBegin() {
    ui::SetActive(loading.Get(), true);
    if (controller == nullptr) return;
    controller->GetUserAchievement(orn::SafeAction::Wrap<orn::HttpRequest&, orn::HttpResponse&>(
        this, [this](orn::HttpRequest&, orn::HttpResponse&) { ui::SetActive(loading.Get(), false); }));
}

void AchievementLogic::OnTransitionInEnd() {
    if (IShowroom* showroom = seams::Showroom()) {
        showroom->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, true, nullptr);
        showroom->EnableCarModel(false, false, false);
    }
}

// Builds new elements around the model's own tasks, replaces the whole list and returns to the
// first row.
void AchievementLogic::OnUserDataChanged(const orn::Event&) {
    orn::OrnDynamicScrollView* v = scrollView.Get();
    if (v == nullptr || model == nullptr) return;
    auto rows = std::make_shared<orn::ScrollElementList>();
    for (const AchievementModel::TaskPtr& t : model->GetUserTasks())
        rows->push_back(std::make_shared<AchievementItem::Element>(t));
    v->SetItemData(std::move(rows));
    v->CenterOn(0, true);
}

// Called from OnDestroy and again from the destructor, so a frame that never got OnDestroy still
// takes its handler, bound to a raw this, off the bus.
void AchievementLogic::Unregister() {
    registered.Unregister();
}

void AchievementLogic::OnDestroy() {
    Unregister();
}

} // namespace skarn
