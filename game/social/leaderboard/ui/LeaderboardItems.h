#pragma once
// The leaderboard's rows: a player row (`LeaderboardUserItem`) and an alliance row
// (`LeaderboardAllianceItem`), each either a list row or, with `Floating`, the pinned own row.
// - A row keeps the whole answer it shows, so a newer answer never leaves it on freed data.
// - A list row of Rank -1 (the model's end-of-list slot) hides itself; the own row shows it as "no rank".
// - Tapping another player's list row opens that player's profile; one's own does nothing.
// - Main thread only.
#include <memory>

#include "framework/ui/widget/OrnDynamicScrollView.h"
#include "platform/engine/scene/Object.h"
#include "platform/engine/ui/EventSystem.h"

namespace eng {
class Animator;
class Button;
class SceneObject;
class Text;
} // namespace eng
namespace orn {
class OrnImage;
} // namespace orn
namespace proto {
class LeaderboardUser;
class LeaderboardUserItem;
class LeaderboardAlliance;
class LeaderboardAllianceItem;
} // namespace proto

namespace skarn {

class PlayerPortrait;

// One list position: the answer and the row's index in its List.
template <class Board> struct LeaderboardRow : orn::ScrollElement {
    LeaderboardRow(std::shared_ptr<const Board> b, int i) : board(std::move(b)), index(i) {}
    std::shared_ptr<const Board> board;
    int index;
};
using LeaderboardUserRow = LeaderboardRow<proto::LeaderboardUser>;
using LeaderboardAllianceRow = LeaderboardRow<proto::LeaderboardAlliance>;

class LeaderboardUserItem : public orn::OrnDynamicScrollViewItem {
public:
    bool Floating = false;

    LeaderboardUserItem() = default;
    LeaderboardUserItem(const LeaderboardUserItem& o) : orn::OrnDynamicScrollViewItem(o), Floating(o.Floating) {}
    ~LeaderboardUserItem() override;

    void OnCreated() override;
    // A LeaderboardUserRow; anything else forgets the row's data.
    void SetData(const orn::ScrollElement* element) override;
    // The own row: `data` of `board` (null: none).
    void SetSelf(std::shared_ptr<const proto::LeaderboardUser> board, const proto::LeaderboardUserItem* data);
    void OnClicked();
    void OnDestroy() override;

    const proto::LeaderboardUserItem* userData() const { return userData_; }

private:
    void Find();
    void Fill();

    eng::Weak<eng::Text> rank;
    eng::Weak<eng::SceneObject> rankBg[3];
    eng::Weak<eng::Button> button;
    eng::Weak<eng::Animator> animator;
    eng::Weak<PlayerPortrait> portrait;
    eng::Weak<orn::OrnImage> flag;
    eng::Weak<eng::Text> name;
    eng::Weak<orn::OrnImage> badge;
    eng::Weak<eng::Text> allianceName;
    eng::Weak<eng::Text> score;
    eng::Weak<eng::Text> likes;
    std::shared_ptr<const proto::LeaderboardUser> board_;
    const proto::LeaderboardUserItem* userData_ = nullptr;
    bool found_ = false;
};

class LeaderboardAllianceItem : public orn::OrnDynamicScrollViewItem, public eng::IPointerDownHandler {
public:
    bool Floating = false;

    LeaderboardAllianceItem() = default;
    LeaderboardAllianceItem(const LeaderboardAllianceItem& o)
        : orn::OrnDynamicScrollViewItem(o), Floating(o.Floating) {}

    void OnCreated() override;
    void SetData(const orn::ScrollElement* element) override;
    void SetSelf(std::shared_ptr<const proto::LeaderboardAlliance> board, const proto::LeaderboardAllianceItem* data);
    void OnPointerDown(eng::PointerEvent& e) override;

    const proto::LeaderboardAllianceItem* allianceData() const { return allianceData_; }

private:
    void Find();
    void Fill();

    eng::Weak<eng::Text> rank;
    eng::Weak<orn::OrnImage> badge;
    eng::Weak<eng::Text> name;
    eng::Weak<eng::Text> score;
    eng::Weak<eng::Text> members;
    std::shared_ptr<const proto::LeaderboardAlliance> board_;
    const proto::LeaderboardAllianceItem* allianceData_ = nullptr;
    bool found_ = false;
};

} // namespace skarn
