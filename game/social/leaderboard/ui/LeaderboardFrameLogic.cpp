/*
 * Drives a two-level tab screen in which tapping a tab clears the matching list and requests its
 * board. Ask picks the player or alliance request, which empties the view, drops the stored answer
 * and calls the controller. The reply comes back as a model event; its handler checks that both
 * tabs are still selected, and Show then fills the list and reveals it a frame later. Tab objects
 * are found by name, so the names in the template must equal the type and region keys.
 * OnRootLoaded must have found the panel before the other steps can reach a list.
 */
#include "game/social/leaderboard/ui/LeaderboardFrameLogic.h"

#include "framework/core/app/SafeAction.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/CoroutineMgr.h"
#include "framework/ui/frames/GUIFrameMgr.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "framework/ui/text/Localization.h"
#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "framework/ui/widget/OrnTabs.h"
#include "game/data/Tables.h"
#include "game/rooms/RoomSeams.h"
#include "game/social/leaderboard/LeaderboardController.h"
#include "game/social/leaderboard/LeaderboardModel.h"
#include "game/social/leaderboard/ui/LeaderboardItems.h"
#include "game/social/user/UserModel.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "game/ui/UiSeams.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/scene/Transform.h"
#include "platform/engine/ui/Graphic.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

using GGE = orn::GameGeneralEvents;
using LM = LeaderboardModel;

// Same order as the on[] flags in setupButtons, which pairs the two by index.
const char* const REGIONS[] = {LM::RegionGlobal, LM::RegionLocal, LM::RegionFriends};

bool IsAlliance(const std::string& type) {
    return type == LM::TypeRbAlliance;
}

// A sibling of the list object ("Header", "self_info").
eng::SceneObject* Sibling(orn::OrnDynamicScrollView* view, const char* name) {
    if (view == nullptr) return nullptr;
    eng::Transform* parent = view->sceneObject()->transform()->parent();
    return parent ? ui::FindObj(parent->sceneObject(), name) : nullptr;
}

// The button's object name serves as the tab's key. A missing tab or button gives an empty name,
// which matches none of the type or region constants.
std::string NameOf(const orn::OrnTabPanelData* d) {
    const orn::OrnResourceAndCornerTabButton* b = d ? d->tabButton.Get() : nullptr;
    return b ? b->sceneObject()->name() : std::string();
}

// Each row shares ownership of the whole board and stores just its index, so no row data is
// copied. The blank slot added by the model becomes a row too. The board must not be null.
template <class Board> std::shared_ptr<orn::ScrollElementList> RowsOf(const std::shared_ptr<const Board>& board) {
    auto rows = std::make_shared<orn::ScrollElementList>();
    for (int i = 0; i < board->list_size(); ++i)
        rows->push_back(std::make_shared<LeaderboardRow<Board>>(board, i));
    return rows;
}

} // namespace

orn::GUIFrameInfoPtr LeaderboardFrameLogic::MakeFrameInfo(std::shared_ptr<LeaderboardFrameLogic> logic) {
    return seams::DeactiveFrameInfo(ID, LAYER, std::move(logic));
}

// Only names the bus here; the handlers are added in OnRootLoaded.
LeaderboardFrameLogic::LeaderboardFrameLogic() : registered(&seams::GameBus) {}

// Covers a logic that is destroyed without OnDestroy having run.
LeaderboardFrameLogic::~LeaderboardFrameLogic() {
    Unregister();
}

// Each of these may come back null, so later uses test the pointer first.
void LeaderboardFrameLogic::OnInitialize() {
    controller = seams::FirstController<LeaderboardController>();
    model = seams::FirstModel<LeaderboardModel>();
    userModel = seams::FirstModel<UserModel>();
}

eng::SceneObject* LeaderboardFrameLogic::TypeContent(const std::string& type) const {
    orn::OrnTabPanel* p = vPanel.Get();
    return p ? ui::FindObj(p->sceneObject(), "con/con_tab_content/" + type) : nullptr;
}

// Walks two nested panels of the same layout. For "rb_alliance" and "global" it goes from the
// outer panel to con/con_tab_content/rb_alliance, and from there to con/con_tab_content/global.
// Null when either level is missing.
orn::OrnDynamicScrollView* LeaderboardFrameLogic::GetView(const std::string& type, const std::string& region) const {
    eng::SceneObject* content = TypeContent(type);
    return content ? ui::FindComp<orn::OrnDynamicScrollView>(content, "con/con_tab_content/" + region) : nullptr;
}

// Null unless the type tab and the region tab inside it are both selected. If the "mvp_times"
// answer arrives after the player moved to "rb_alliance", the outer names differ and nothing is
// drawn, though the model still holds the answer.
orn::OrnDynamicScrollView* LeaderboardFrameLogic::GetSelectedView(const std::string& type,
                                                                  const std::string& region) const {
    orn::OrnTabPanel* p = vPanel.Get();
    if (p == nullptr || NameOf(p->GetSelected()) != type) return nullptr;
    eng::SceneObject* content = TypeContent(type);
    auto* regions = content ? content->GetComponent<orn::OrnTabPanel>() : nullptr;
    if (regions == nullptr || NameOf(regions->GetSelected()) != region) return nullptr;
    return GetView(type, region);
}

void LeaderboardFrameLogic::OnRootLoaded(const std::string&, std::int32_t err) {
    orn::GUIFrame* f = Owner();
    eng::SceneObject* root = f ? f->Root() : nullptr;
    if (err != 0 || root == nullptr) return;
    if (ITopBar* bar = seams::TopBar())
        bar->RegisterTopBarStyle(ID, ITopBar::TopBarStyle::PanelTitle,
                                 orn::Localization::GetLocString("ID_LEADERBOARD_TITLE"));
    vPanel = ui::FindComp<orn::OrnTabPanel>(root, "vertical_tab_panel");
    loading = ui::FindObj(root, "vertical_tab_panel/con/con_tab_content/Loading");
    // The root may be loaded again on the same logic. The title and the weak references above are
    // renewed each time, but a second pass below would give every region tab a duplicate listener.
    if (registered) return;
    registered.Register(
        {{GGE::LEADERBOARD_USER_CHAGED, {this, &LeaderboardFrameLogic::OnUserDataChanged}},
         {GGE::LEADERBOARD_ALLIANCE_CHAGED, {this, &LeaderboardFrameLogic::OnAllianceDataChanged}}});
    orn::OrnTabPanel* p = vPanel.Get();
    if (p == nullptr) return;
    for (const orn::OrnTabPanelData& d : p->datas) {
        const std::string type = NameOf(&d);
        eng::SceneObject* content = d.content.Get();
        auto* regions = content ? content->GetComponent<orn::OrnTabPanel>() : nullptr;
        if (regions == nullptr) continue;
        for (const orn::OrnTabPanelData& r : regions->datas) {
            orn::OrnResourceAndCornerTabButton* b = r.tabButton.Get();
            if (b == nullptr) continue;
            const std::string region = b->sceneObject()->name();
            // The keys are captured by value, since the loop's strings are gone by the time of a
            // tap.
            b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, type, region] { Ask(type, region); }));
        }
    }
}

// Only "rb_alliance" holds alliances; the other types go through the player request. A null view
// is passed on, as both requests accept it.
void LeaderboardFrameLogic::Ask(const std::string& type, const std::string& region) {
    if (IsAlliance(type))
        GetAllianceLeaderboard(GetView(type, region), type, region);
    else
        GetUserLeaderboard(GetView(type, region), type, region);
}

void LeaderboardFrameLogic::OnTransitionInBegin() {
    // Done before the configuration check, so the panel is refreshed even when there is no
    // configuration to apply.
    if (orn::OrnTabPanel* p = vPanel.Get()) p->Refresh();
    const proto::LeaderboardConfig* conf = model ? model->Config.get() : nullptr;
    if (conf == nullptr) {
        orn::Logger::LogWarning("leaderboard config missing");
        return;
    }
    // Applied again on every opening, so a block the model has re-read since the last one takes
    // effect here.
    setupButtons(LM::TypeRbIndividual, conf->rbindividual());
    setupButtons(LM::TypeRbAlliance, conf->rballiance());
    setupButtons(LM::TypeMVPTimes, conf->mvptimes());
    setupButtons(LM::TypeUserLikes, conf->userlikes());
    setupButtons(LM::TypeCarRatings, conf->carratings());
}

void LeaderboardFrameLogic::OnTransitionInEnd() {
    // The first board is requested without a tap, and only once the opening transition has ended.
    GetUserLeaderboard(GetView(LM::TypeRbIndividual, LM::RegionGlobal), LM::TypeRbIndividual, LM::RegionGlobal);
    if (IShowroom* showroom = seams::Showroom()) {
        showroom->ChangeCameraFocusPos(IShowroom::CamFocusPos::CarMiddle, true, nullptr);
        showroom->EnableCarModel(false, false, false);
    }
}

// Applies one type's configuration to its tab: label, visibility, tap listener, region tabs and
// the country icon. A type whose tab is absent from the template is skipped.
void LeaderboardFrameLogic::setupButtons(const std::string& type, const proto::LeaderboardConfigContent& content) {
    orn::OrnTabPanel* p = vPanel.Get();
    eng::SceneObject* tab = p ? ui::FindObj(p->sceneObject(), "con/con_tab_buttons/" + type) : nullptr;
    if (tab == nullptr) return;
    if (eng::Text* label = ui::FindComp<eng::Text>(tab, "con/Text")) label->SetText(content.title());
    // A type with no region enabled has nothing to show, so its whole tab is hidden and the rest
    // of the setup is skipped.
    const bool any = content.global() || content.local() || content.friends();
    // A later configuration may turn a hidden tab on again.
    tab->SetActive(any);
    if (!any) return;
    if (auto* b = tab->GetComponent<eng::Button>()) {
        // This runs on each opening. Without the removal, the third opening would leave three
        // listeners and one tap would send three requests. It also clears listeners that other
        // code put on this button.
        b->onClick.RemoveAllListeners();
        // Tapping a type tab requests its global board, whichever regions are enabled.
        b->onClick.AddListener(orn::SafeAction::Wrap<>(this, [this, type] { Ask(type, LM::RegionGlobal); }));
    }
    eng::SceneObject* typeContent = TypeContent(type);
    if (typeContent == nullptr) return;
    // With only local enabled the flags are false, true, false: the global and friends tabs are
    // hidden and the local one is shown.
    const bool on[] = {content.global(), content.local(), content.friends()};
    for (std::size_t i = 0; i < std::size(REGIONS); ++i)
        ui::SetActive(ui::FindObj(typeContent, std::string("con/con_tab_buttons/") + REGIONS[i]), on[i]);
    // The local tab carries the flag of the player's own country. With no flag set, or an unknown
    // country id, the icon keeps its current image.
    if (content.local() && userModel && userModel->Flag()) {
        country_code::Ptr c = country_code::GetById(*userModel->Flag());
        auto* icon = ui::FindComp<orn::OrnImage>(typeContent, "con/con_tab_buttons/local/con/icon_head");
        if (c && icon) icon->SetAssetName(c->icon);
    }
}

// The view must not be null. The loading object belongs to the outer panel and is shared by all
// boards; it stays up until Show's delayed step takes it down.
void LeaderboardFrameLogic::Prepare(orn::OrnDynamicScrollView* view) {
    view->Reset();
    ui::SetActive(Sibling(view, "Header"), false);
    ui::SetActive(Sibling(view, "self_info"), false);
    ui::SetActive(loading.Get(), true);
}

void LeaderboardFrameLogic::GetUserLeaderboard(orn::OrnDynamicScrollView* view, const std::string& type,
                                               const std::string& region) {
    if (view != nullptr) {
        Prepare(view);
        if (model) {
            // Only this region's answer is dropped; the type's other regions stay. Until the reply
            // is stored, User returns null for this board, so a stray change event cannot draw the
            // old rows.
            if (auto it = model->UserData.find(type); it != model->UserData.end()) it->second.erase(region);
        }
    }
    // The request goes out even without a view; in that case the stored answer is left in place
    // until the new one replaces it.
    if (controller) controller->GetUserLeaderboard(type, region, nullptr);
}

// The same steps as GetUserLeaderboard, on the alliance map.
void LeaderboardFrameLogic::GetAllianceLeaderboard(orn::OrnDynamicScrollView* view, const std::string& type,
                                                   const std::string& region) {
    if (view != nullptr) {
        Prepare(view);
        if (model) {
            if (auto it = model->AllianceData.find(type); it != model->AllianceData.end()) it->second.erase(region);
        }
    }
    if (controller) controller->GetAllianceLeaderboard(type, region, nullptr);
}

namespace {

// Fills `view` with `board` now and shows it with its header, own row and loading state next frame.
template <class Item, class Board>
void Show(LeaderboardFrameLogic* self, orn::OrnDynamicScrollView* view, std::shared_ptr<const Board> board,
          eng::Weak<eng::SceneObject> loading) {
    // The list is hidden while it takes its new rows and comes back in the next-frame step.
    view->sceneObject()->SetActive(false);
    view->SetItemData(RowsOf(board));
    // The view may be destroyed before the next frame, so the step holds it weakly. The board is
    // captured by shared pointer and survives even if the model drops it meanwhile.
    eng::Weak<orn::OrnDynamicScrollView> weakView(view);
    orn::CoroutineMgr::NextFrame(orn::SafeAction::Wrap<>(self, [weakView, board, loading] {
        orn::OrnDynamicScrollView* v = weakView.Get();
        if (v == nullptr) return;
        // The model adds its blank slot only to non-empty answers, so a count of zero really means
        // no rows. The list is then shown empty, with neither header nor own row, and the loading
        // object still goes away.
        const bool rows = board->list_size() > 0;
        ui::SetActive(Sibling(v, "Header"), rows);
        v->sceneObject()->SetActive(true);
        eng::SceneObject* own = Sibling(v, "self_info");
        // The own row needs both the component and a non-empty board. An answer without a self
        // entry passes null to SetSelf, which hides a floating row.
        if (Item* item = own ? own->GetComponent<Item>() : nullptr; item && rows)
            item->SetSelf(board, board->has_self() ? &board->self() : nullptr);
        else
            ui::SetActive(own, false);
        ui::SetActive(loading.Get(), false);
    }));
}

} // namespace

void LeaderboardFrameLogic::OnUserDataChanged(const orn::Event& e) {
    // The event type is checked because the handler receives the base class; any other event is
    // ignored.
    const auto* ev = dynamic_cast<const LeaderboardModelChangeEvent*>(&e);
    if (ev == nullptr || model == nullptr) return;
    orn::OrnDynamicScrollView* view = GetSelectedView(ev->type, ev->region);
    std::shared_ptr<const proto::LeaderboardUser> board = model->User(ev->type, ev->region);
    // The event carries keys only, so the board may already be gone from the model.
    if (view == nullptr || !board) return;
    Show<LeaderboardUserItem>(this, view, std::move(board), loading);
}

void LeaderboardFrameLogic::OnAllianceDataChanged(const orn::Event& e) {
    const auto* ev = dynamic_cast<const LeaderboardModelChangeEvent*>(&e);
    if (ev == nullptr || model == nullptr) return;
    orn::OrnDynamicScrollView* view = GetSelectedView(ev->type, ev->region);
    std::shared_ptr<const proto::LeaderboardAlliance> board = model->Alliance(ev->type, ev->region);
    if (view == nullptr || !board) return;
    // The item type must match the board type, since Show passes the board and its self entry
    // straight to that item's SetSelf.
    Show<LeaderboardAllianceItem>(this, view, std::move(board), loading);
}

void LeaderboardFrameLogic::Unregister() {
    registered.Unregister();
}

// Takes the handlers off the bus first, then clears the region tabs' listeners. A panel that is
// already gone ends the work early.
void LeaderboardFrameLogic::OnDestroy() {
    Unregister();
    orn::OrnTabPanel* p = vPanel.Get();
    if (p == nullptr) return;
    for (const orn::OrnTabPanelData& d : p->datas) {
        eng::SceneObject* content = d.content.Get();
        auto* regions = content ? content->GetComponent<orn::OrnTabPanel>() : nullptr;
        if (regions == nullptr) continue;
        for (const orn::OrnTabPanelData& r : regions->datas)
            if (orn::OrnResourceAndCornerTabButton* b = r.tabButton.Get()) b->onClick.RemoveAllListeners();
    }
}

} // namespace skarn
