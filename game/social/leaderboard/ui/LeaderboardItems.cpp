/*
 * Fills leaderboard rows from shared answers, for both the scrolling list and the pinned own row.
 * Data enters through SetData for a list element or SetSelf for the own row; both look up the
 * widgets once, store a raw pointer to the entry together with the shared board that owns it, and
 * then call Fill. Fill settles the rank cell first, because the rank decides whether a list row is
 * shown at all. Floating must be set before the first lookup, since it selects which widgets are
 * found and is not consulted again there.
 */
#include "game/social/leaderboard/ui/LeaderboardItems.h"

#include <cstdint>
#include <string>
#include <utility>

#include "framework/core/log/Logger.h"
#include "framework/ui/images/OrnImage.h"
#include "framework/ui/text/Localization.h"
#include "game/data/Tables.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/ui/PlayerProfileLogic.h"
#include "game/ui/PlayerPortrait.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiFind.h"
#include "platform/engine/anim/Animator.h"
#include "platform/engine/scene/SceneObject.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/Selectable.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

// Must equal the rank that the model writes into its extra last row.
constexpr int NO_RANK = -1;

void SetText(const eng::Weak<eng::Text>& t, const std::string& s) {
    if (eng::Text* text = t.Get()) text->SetText(s);
}

std::string OrText(const std::string& s, const char* id) {
    return s.empty() ? orn::Localization::GetLocString(id) : s;
}

std::string OwnUid() {
    UserModel* u = seams::FirstModel<UserModel>();
    return u ? u->LocalUid() : std::string();
}

// Returns the entry the element points at and makes `keep` own the board behind it; the result is
// valid only while `keep` holds that board. A null element, another row type, a missing board or
// an index outside 0 to list_size() - 1 gives null and releases the old board.
template <class Board>
auto RowOf(const orn::ScrollElement* element, std::shared_ptr<const Board>& keep)
    -> decltype(&std::declval<const Board&>().list(0)) {
    const auto* row = dynamic_cast<const LeaderboardRow<Board>*>(element);
    if (row == nullptr || !row->board || row->index < 0 || row->index >= row->board->list_size()) {
        keep.reset();
        return nullptr;
    }
    keep = row->board;
    return &row->board->list(row->index);
}

// The own row keeps the answer only while it shows a row of it.
template <class Board, class Item>
void KeepSelf(std::shared_ptr<const Board>& keep, const Item*& shown, std::shared_ptr<const Board> board,
              const Item* data) {
    keep = data ? std::move(board) : nullptr;
    shown = data;
}

// The rank cell of both rows. "No rank" hides a list row: false, the row shows nothing more. A rank shows it.
bool ShowRank(eng::SceneObject* row, bool floating, const eng::Weak<eng::Text>& rank, std::int32_t value) {
    if (value == NO_RANK) {
        SetText(rank, orn::Localization::GetLocString("ID_LEADERBOARD_NO_RANK"));
        if (!floating) {
            row->SetActive(false);
            return false;
        }
    } else {
        SetText(rank, std::to_string(value));
        if (!floating) row->SetActive(true);
    }
    return true;
}

} // namespace

LeaderboardUserItem::~LeaderboardUserItem() = default;

// The base class setup is run for list rows only; the own row does not belong to a scroll view's
// items.
void LeaderboardUserItem::OnCreated() {
    if (!Floating) orn::OrnDynamicScrollViewItem::OnCreated();
    Find();
}

void LeaderboardUserItem::Find() {
    // OnCreated, SetData and SetSelf all come through here, in whichever order they are called.
    // The flag keeps a second call from adding another click listener.
    if (found_) return;
    found_ = true;
    eng::SceneObject* root = sceneObject();
    rank = ui::FindComp<eng::Text>(root, "Rank");
    // Medal backgrounds, button and animator are looked up for list rows only, so the own row gets
    // no click listener.
    if (!Floating) {
        for (int i = 0; i < 3; ++i)
            rankBg[i] = ui::FindObj(root, "RankBG" + std::to_string(i + 1));
        button = root->GetComponent<eng::Button>();
        animator = root->GetComponent<eng::Animator>();
        if (eng::Button* b = button.Get()) {
            // The listener holds the item weakly, so a click after the item is gone does nothing.
            eng::Weak<LeaderboardUserItem> self(this);
            b->onClick.AddListener([self] {
                if (LeaderboardUserItem* item = self.Get()) item->OnClicked();
            });
        }
    }
    portrait = ui::FindComp<PlayerPortrait>(root, "Portrait");
    flag = ui::FindComp<orn::OrnImage>(root, "InfoGroup/User/Flag");
    name = ui::FindComp<eng::Text>(root, "InfoGroup/User/Name");
    badge = ui::FindComp<orn::OrnImage>(root, "InfoGroup/Alliance/Badge");
    allianceName = ui::FindComp<eng::Text>(root, "InfoGroup/Alliance/Name");
    score = ui::FindComp<eng::Text>(root, "Score/Number");
    likes = ui::FindComp<eng::Text>(root, "Likes/Number");
}

void LeaderboardUserItem::SetData(const orn::ScrollElement* element) {
    Find();
    userData_ = RowOf<proto::LeaderboardUser>(element, board_);
    Fill();
}

void LeaderboardUserItem::SetSelf(std::shared_ptr<const proto::LeaderboardUser> board,
                                  const proto::LeaderboardUserItem* data) {
    Find();
    KeepSelf(board_, userData_, std::move(board), data);
    Fill();
}

void LeaderboardUserItem::Fill() {
    const proto::LeaderboardUserItem* d = userData_;
    if (d != nullptr) {
        // The blank slot stops here, leaving its other cells untouched on a row that is now
        // hidden.
        if (!ShowRank(sceneObject(), Floating, rank, d->rank())) return;
        if (!Floating && d->rank() != NO_RANK) {
            // Rank 2 turns on RankBG2 and turns off the other two; rank 7 turns off all three,
            // which clears what an earlier entry left on the same row.
            for (int i = 0; i < 3; ++i)
                ui::SetActive(rankBg[i].Get(), d->rank() == i + 1);
            eng::Animator* a = animator.Get();
            // The animator is set only while the row is active in the hierarchy; an inactive
            // parent is enough to skip it.
            if (a != nullptr && a->sceneObject()->activeInHierarchy()) a->SetBool("IsSelf", d->uid() == OwnUid());
        }
        if (PlayerPortrait* p = portrait.Get()) p->SetPortrait(d->pic(), d->picframe());
        // An empty locale skips the table lookup and is logged like an unknown one.
        country_code::Ptr c = d->locale().empty() ? nullptr : country_code::GetById(d->locale());
        if (c) {
            if (orn::OrnImage* f = flag.Get()) f->SetAssetName(c->icon);
        } else {
            orn::Logger::LogWarning("invalid locale:{0}", d->locale());
        }
        SetText(name, OrText(d->nickname(), "ID_LEADERBOARD_NO_NICK_NAME"));
        if (orn::OrnImage* b = badge.Get(); b && !d->alliancebadge().empty()) b->SetAssetName(d->alliancebadge());
        SetText(allianceName, OrText(d->alliancename(), "ID_LEADERBOARD_NO_ALLIANCE"));
        SetText(score, std::to_string(d->score()));
        SetText(likes, std::to_string(d->likes()));
    }
    // The own row is shown exactly when it has data, and only after its cells are filled.
    if (Floating) sceneObject()->SetActive(d != nullptr);
}

void LeaderboardUserItem::OnClicked() {
    // The row has no entry when its last element was not a valid player row.
    if (userData_ == nullptr) return;
    const std::string uid = userData_->uid();
    if (uid != OwnUid()) PlayerProfileLogic::Open(uid, "", nullptr);
}

void LeaderboardUserItem::OnDestroy() {
    if (eng::Button* b = button.Get()) b->onClick.RemoveAllListeners();
}

void LeaderboardAllianceItem::OnCreated() {
    if (!Floating) orn::OrnDynamicScrollViewItem::OnCreated();
    Find();
}

// Only widget lookups happen here, with no button or listener, so this class needs no matching
// OnDestroy cleanup.
void LeaderboardAllianceItem::Find() {
    if (found_) return;
    found_ = true;
    eng::SceneObject* root = sceneObject();
    rank = ui::FindComp<eng::Text>(root, "Rank");
    badge = ui::FindComp<orn::OrnImage>(root, "Image/Badge");
    name = ui::FindComp<eng::Text>(root, "Name");
    score = ui::FindComp<eng::Text>(root, "Score/Number");
    members = ui::FindComp<eng::Text>(root, "Users/Number");
}

void LeaderboardAllianceItem::SetData(const orn::ScrollElement* element) {
    Find();
    allianceData_ = RowOf<proto::LeaderboardAlliance>(element, board_);
    Fill();
}

void LeaderboardAllianceItem::SetSelf(std::shared_ptr<const proto::LeaderboardAlliance> board,
                                      const proto::LeaderboardAllianceItem* data) {
    Find();
    KeepSelf(board_, allianceData_, std::move(board), data);
    Fill();
}

// Same order as the player row: the rank cell decides first, and a hidden blank slot returns
// before the other cells are written.
void LeaderboardAllianceItem::Fill() {
    const proto::LeaderboardAllianceItem* d = allianceData_;
    if (d != nullptr) {
        if (!ShowRank(sceneObject(), Floating, rank, d->rank())) return;
        if (orn::OrnImage* b = badge.Get(); b && !d->badge().empty()) b->SetAssetName(d->badge());
        SetText(name, OrText(d->name(), "ID_LEADERBOARD_NO_ALLIANCE"));
        SetText(score, std::to_string(d->score()));
        SetText(members, std::to_string(d->members()));
    }
    // Only the own row is switched here; a list row was already switched by ShowRank.
    if (Floating) sceneObject()->SetActive(d != nullptr);
}

// Pressing an alliance row only writes a log line; no profile opens.
void LeaderboardAllianceItem::OnPointerDown(eng::PointerEvent&) {
    orn::Logger::LogMsg("mouse down!!!");
}

} // namespace skarn
