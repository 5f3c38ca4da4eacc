/*
 * Holds the lists of friends, friend requests, nearby and blocked players and keeps them in step
 * with the server's data. Whole answers replace a list through Refill, single changes go through
 * Upsert or EraseUid, and entries are matched by uid. Depending on the list, a change also sorts,
 * sets a notification count or emits an event for the screens, with the event last. The friend
 * list is kept in one default order, whose leading terms KeyOf packs into integers for both the
 * sort and CompareDefault. OnStart has to run before single friends can be added.
 */
#include "game/social/friends/FriendModel.h"

#include <algorithm>
#include <any>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/core/app/App.h"
#include "framework/core/app/GameMgr.h"
#include "framework/core/containers/OrderedMap.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/res/metadata/Metadata.h"
#include "framework/ui/screens/GameGeneralEvents.h"
#include "game/config/LoginModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/ModelMetadata.h"
#include "game/services/NotificationCountService.h"
#include "game/services/ServiceHelper.h"
#include "protocol/login.pb.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/social.pb.h"

namespace skarn {
namespace {

// Without an app or game manager the event is dropped, while the change to the model stands.
void Emit(std::string_view name) {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm != nullptr) gm->EventMgr().EmitEvent(orn::GeneralEvent(std::string(name)));
}

void SetCount(std::string_view id, std::int32_t value) {
    if (NotificationCountService* s = ServiceHelper::notificationCountService()) s->SetNotificationCount(id, value);
}

// Gives exactly -1, 0 or 1 and compares instead of subtracting, so extreme values cannot overflow.
// Weighted multiplies the result and depends on that range.
template <typename T> int Cmp(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Replaces the entry of the same Uid in place; appends otherwise. True when the uid was new.
bool Upsert(FriendModel::List& list, const proto::FriendRes& res) {
    auto entry = std::make_shared<proto::FriendRes>(res);
    for (FriendModel::Entry& e : list) {
        if (e->uid() == res.uid()) {
            e = std::move(entry);
            return false;
        }
    }
    list.push_back(std::move(entry));
    return true;
}

// Upsert over the whole answer, keyed through an index: a later entry of a uid replaces the earlier in place.
void Refill(FriendModel::List& list, const proto::FriendListRes& res) {
    // An old entry that only this list holds takes a new row's data in place: no one else can see it, and a
    // reload of a long list then frees and allocates next to nothing. An entry held elsewhere stays as it
    // was.
    FriendModel::List old;
    // Leaves the list empty for the new rows. Old entries that are not reused are released when
    // old goes out of scope.
    old.swap(list);
    // Moves forward only, across all rows, so an old entry is offered once. With three old entries
    // of which the second is held elsewhere, the first row reuses entry one, the second row entry
    // three, and the third row allocates.
    std::size_t spare = 0;
    auto make = [&](const proto::FriendRes& r) {
        while (spare < old.size()) {
            FriendModel::Entry& e = old[spare++];
            // The count is exact only while no other thread copies the entry, so this relies on
            // single-threaded use.
            if (e.use_count() == 1) {
                *e = r;
                return std::move(e);
            }
        }
        return std::make_shared<proto::FriendRes>(r);
    };
    list.reserve(static_cast<std::size_t>(res.list_size()));
    // The keys are views into res, which outlives the index. Views into the entries could dangle
    // once a duplicate replaces one.
    orn::OrderedMap<std::string_view, std::size_t> at;
    at.reserve(static_cast<std::size_t>(res.list_size()));
    for (const proto::FriendRes& r : res.list()) {
        FriendModel::Entry entry = make(r);
        // For the uids A, B, A the index gives 0, 1 and again 0, so the list ends as the later A
        // followed by B.
        const auto [it, fresh] = at.try_emplace(r.uid(), list.size());
        if (fresh)
            list.push_back(std::move(entry));
        else
            list[it->second] = std::move(entry);
    }
}

// Removes all entries of the uid; a uid that is not there is no error.
void EraseUid(FriendModel::List& list, const std::string& uid) {
    std::erase_if(list, [&](const FriendModel::Entry& e) { return e->uid() == uid; });
}

} // namespace

const std::map<int, std::string>& FriendModel::FriendListSortStrDict() {
    static const std::map<int, std::string> d{
        {0, "IsNew"}, {1, "AddedTime"}, {2, "IsOnline"}, {3, "Level"}, {4, "Popularity"}};
    return d;
}

// The numbering is separate from the friend list's: 1 is Level here but AddedTime there, so an
// option number must be read through its own map.
const std::map<int, std::string>& FriendModel::FriendReqSortStrDict() {
    static const std::map<int, std::string> d{{0, "RequestedTime"}, {1, "Level"}, {2, "Popularity"}, {3, "IsOnline"}};
    return d;
}

void FriendModel::OnStart() {
    MyFriendInfoList.clear();
    MyFriendReqInfoList.clear();
    NearbyPlayerInfoList.clear();
    BlockedPlayerInfoList.clear();
    // A lower rank sorts first. These three values have to agree with the constants in StatusRank,
    // which answers them without reading this map.
    sortOrder = {{PLAYER_STATUS_INBATTLE, 0}, {PLAYER_STATUS_ONLINE, 1}, {PLAYER_STATUS_OFFLINE, 2}};
    started_ = true;
}

// Emits even when the value is unchanged. The event carries a std::int32_t inside std::any, so a
// receiver has to cast to exactly that type.
void FriendModel::SetNewFriendReqCount(std::int32_t value) {
    newFriendReqCount_ = value;
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    if (gm != nullptr)
        gm->EventMgr().EmitEvent(orn::GeneralEvent(
            std::string(orn::GameGeneralEvents::FRIEND_SYSTEM_NEW_FRI_REQ_COUNT_CHANGED), std::any(value)));
}

// Takes the count from the list's size, so it has to be called after the list has changed.
void FriendModel::SetRequestCount() {
    SetCount(GameNotificationIDs::FRIEND_REQUESTS, static_cast<std::int32_t>(MyFriendReqInfoList.size()));
}

void FriendModel::UpdateFriendList(const proto::FriendListRes& res) {
    Refill(MyFriendInfoList, res);
    // Sorted before the event goes out, so listeners read the list in its final order.
    SortFriendList();
    Emit(orn::GameGeneralEvents::FRIEND_SYSTEM_FRIEND_LIST_CHANGED);
}

// Keeps the order of the answer and emits no list event, unlike the single-entry changes below;
// only the count is updated.
void FriendModel::UpdateFriendReqList(const proto::FriendListRes& res) {
    Refill(MyFriendReqInfoList, res);
    SetRequestCount();
}

void FriendModel::UpdateBlackList(const proto::FriendListRes& res) { Refill(BlockedPlayerInfoList, res); }

void FriendModel::UpdateNearbyPlayerList(const proto::FriendListRes& res) { Refill(NearbyPlayerInfoList, res); }

void FriendModel::AddPlayerToFriendList(const proto::FriendRes& res) {
    if (!started_) {
        orn::Logger::LogWarning("MyFriendInfoList is null, fail to add player to list.");
        return;
    }
    const bool added = Upsert(MyFriendInfoList, res);
    // Needed for a replaced entry too, as its level, status or name may have changed.
    SortFriendList();
    // Only a uid that was not yet listed counts as a new friend. When the answer to an accept and
    // a push name the same player, the second one replaces the entry and the count rises once.
    if (added) {
        const NotificationCountService* s = ServiceHelper::notificationCountService();
        const std::int32_t now = s ? s->GetNotificationCount(GameNotificationIDs::FRIEND_NEW_FRIEND) : 0;
        // Stops at INT32_MAX, since signed overflow is undefined.
        SetCount(GameNotificationIDs::FRIEND_NEW_FRIEND, now < INT32_MAX ? now + 1 : now);
    }
    Emit(orn::GameGeneralEvents::FRIEND_SYSTEM_FRIEND_LIST_CHANGED);
}

void FriendModel::AddNewFriendRequest(const proto::FriendRes& res) {
    Upsert(MyFriendReqInfoList, res);
    SetRequestCount();
    Emit(orn::GameGeneralEvents::FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED);
}

// Erasing keeps the order, so no sort is needed. The event goes out even if nothing matched.
void FriendModel::RemoveFromFriendList(const std::string& uid) {
    EraseUid(MyFriendInfoList, uid);
    Emit(orn::GameGeneralEvents::FRIEND_SYSTEM_FRIEND_LIST_CHANGED);
}

void FriendModel::RemoveFromFriendReqList(const std::string& uid) {
    // An empty uid changes nothing and raises neither count nor event.
    if (uid.empty()) return;
    EraseUid(MyFriendReqInfoList, uid);
    SetRequestCount();
    Emit(orn::GameGeneralEvents::FRIEND_SYSTEM_FRIEND_REQ_LIST_CHANGED);
}

void FriendModel::RemoveFromFriendReqList(const proto::FriendRemoveRes& res) {
    if (!res.has_uid()) return;
    RemoveFromFriendReqList(res.uid());
}

void FriendModel::RemoveFromBlackList(const proto::FriendRemoveRes& res) {
    EraseUid(BlockedPlayerInfoList, res.uid());
    Emit(orn::GameGeneralEvents::FRIEND_SYSTEM_BLACK_LIST_CHANGED);
}

int FriendModel::StatusRank(const std::string& status) const {
    // The three known statuses without a map walk: the friend order asks once per entry and sort. As views,
    // the lengths are compared first and the bytes without a library call.
    const std::string_view s = status;
    if (s == std::string_view(PLAYER_STATUS_INBATTLE)) return 0;
    if (s == std::string_view(PLAYER_STATUS_ONLINE)) return 1;
    if (s == std::string_view(PLAYER_STATUS_OFFLINE)) return 2;
    // Reached only by a status other than the three above; one missing from the map gets
    // UNKNOWN_STATUS_RANK.
    auto it = sortOrder.find(status);
    return it == sortOrder.end() ? UNKNOWN_STATUS_RANK : it->second;
}

namespace {

// The default order's terms before the name, packed: new first, then the status rank, then higher level in
// `major`; earlier Time in `time`.
struct OrderKey {
    // Smaller sorts first in both fields.
    std::uint64_t major;
    std::int64_t time;
};

constexpr int RANK_SHIFT = 32; // the level takes the low 32 bits
constexpr int NEW_SHIFT = 40;

OrderKey KeyOf(const FriendModel& m, const proto::FriendRes& f) {
    // The level offset to 0..2^32-1, then inverted so that a higher level sorts first.
    const auto offset = static_cast<std::uint64_t>(static_cast<std::int64_t>(f.level()) - INT32_MIN);
    // Level 5 becomes the offset 2147483653 and then 2147483642; level 6 gives 2147483641, which
    // is smaller and so comes first.
    const std::uint64_t level = UINT32_MAX - offset;
    const auto rank = static_cast<std::uint64_t>(m.StatusRank(f.status()));
    // A new friend has 0 in bit 40 and others 1, so a new offline friend (rank 2) still sorts
    // before an online one (rank 1) who is not new.
    return {(static_cast<std::uint64_t>(f.isnew() ? 0 : 1) << NEW_SHIFT) | (rank << RANK_SHIFT) | level, f.time()};
}

// Reduces a comparison result of any size to -1, 0 or 1, so the name term stays below the weight 2
// of the time.
int Sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Each weight outweighs all smaller ones together, so the first differing term decides: its weighted value
// has the sign of the whole sum.
int Weighted(const OrderKey& a, const OrderKey& b, std::string_view an, std::string_view bn) {
    if (a.major != b.major) {
        // The highest differing bit shows which term decides. If x is new and y is not, bit 40
        // differs, the weight is 16 and x, with the smaller major, yields -16. If only the ranks
        // differ the weight is 8, and for levels alone 4.
        const std::uint64_t diff = a.major ^ b.major;
        const int w = diff >> NEW_SHIFT ? 16 : (diff >> RANK_SHIFT ? 8 : 4);
        return a.major < b.major ? -w : w;
    }
    if (a.time != b.time) return 2 * Cmp(a.time, b.time);
    return Sign(orn::TextUnits::CompareOrdinalUtf16(an, bn));
}

} // namespace

// Negative means x comes first. The comparator in SortFriendList walks the same terms in the same
// order, so a change to one has to be made in the other.
int FriendModel::CompareDefault(const proto::FriendRes& x, const proto::FriendRes& y) const {
    return Weighted(KeyOf(*this, x), KeyOf(*this, y), x.name(), y.name());
}

void FriendModel::SortFriendList() {
    // The terms are read once per entry, and the sort moves small trivially copied items, not entries.
    // Entries equal in every term keep their places through the index, as a stable sort would.
    struct Item {
        OrderKey key;
        std::uint32_t index;
    };
    std::vector<Item> items;
    items.reserve(MyFriendInfoList.size());
    for (std::size_t i = 0; i < MyFriendInfoList.size(); ++i)
        items.push_back({KeyOf(*this, *MyFriendInfoList[i]), static_cast<std::uint32_t>(i)});
    const List& list = MyFriendInfoList;
    std::sort(items.begin(), items.end(), [&list](const Item& a, const Item& b) {
        if (a.key.major != b.key.major) return a.key.major < b.key.major;
        if (a.key.time != b.key.time) return a.key.time < b.key.time;
        const int c = orn::TextUnits::CompareOrdinalUtf16(list[a.index]->name(), list[b.index]->name());
        return c != 0 ? c < 0 : a.index < b.index;
    });
    // Entries are moved out only after the sort, because the comparator reads their names through
    // MyFriendInfoList.
    List sorted;
    sorted.reserve(items.size());
    for (const Item& it : items)
        sorted.push_back(std::move(MyFriendInfoList[it.index]));
    MyFriendInfoList.swap(sorted);
}

// The chosen option decides first, then the fixed chain breaks ties; meeting the chosen one again
// there just gives 0. Swapped arguments put later times and higher values first. By level, with
// both at 10 and times 200 and 100 for x and y, the level gives 0 and the time Cmp(100, 200) = -1,
// so x leads.
int FriendModel::CompareRequests(const proto::FriendRes& x, const proto::FriendRes& y,
                                 FriendRequestsSortOption option) {
    auto by = [&](FriendRequestsSortOption o) {
        switch (o) {
        case FriendRequestsSortOption::eRequestedTime: return Cmp(y.time(), x.time());
        case FriendRequestsSortOption::eLevel: return Cmp(y.level(), x.level());
        case FriendRequestsSortOption::ePopularity: return Cmp(y.like(), x.like());
        // Compares the status as text in descending order; the ranks of the friend order play no
        // part here.
        case FriendRequestsSortOption::eIsOnline: return Sign(orn::TextUnits::CompareText(y.status(), x.status()));
        default: return 0;
        }
    };
    if (const int c = by(option); c != 0) return c;
    for (FriendRequestsSortOption o : {FriendRequestsSortOption::eRequestedTime, FriendRequestsSortOption::eLevel,
                                       FriendRequestsSortOption::ePopularity, FriendRequestsSortOption::eIsOnline}) {
        if (const int c = by(o); c != 0) return c;
    }
    return 0;
}

void FriendModel::SetFriendReqSortOption(FriendRequestsSortOption option) {
    friendReqSortOption_ = option;
    // Requests that tie on all four terms keep their places.
    std::stable_sort(MyFriendReqInfoList.begin(), MyFriendReqInfoList.end(),
                     [option](const Entry& a, const Entry& b) { return CompareRequests(*a, *b, option) < 0; });
}

void FriendModel::InitMetadata() {
    InitModelMetadata(this, FRIEND_METADATA_NAME, PERIOD, [this](orn::Metadata& md) { Rebuild(md); });
}

void FriendModel::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild FriendConf:{0}", metadata.Hash().value_or(std::string()));
    const std::optional<proto::FriendConf> conf = metadata.PbValue<proto::FriendConf>();
    // An unreadable configuration keeps the limit set before.
    if (!conf) return;
    FriendListLimit = conf->friendslimit();
}

// Seeds the requests and both counts from the login answer. Without a request list in that answer,
// the list held so far stays.
void FriendModel::InitLoginData() {
    orn::App* app = orn::App::Instance();
    orn::GameMgr* gm = app ? app->GetGameMgr() : nullptr;
    const LoginModel* login = gm ? gm->GetModel<LoginModel>() : nullptr;
    if (login != nullptr && login->LoginData.has_friendrequestlist())
        UpdateFriendReqList(login->LoginData.friendrequestlist());
    NotificationCountService* s = ServiceHelper::notificationCountService();
    if (s == nullptr) return;
    // Puts both friend counts under the same parent, FRIEND_SYSTEM.
    s->SetParent(GameNotificationIDs::FRIEND_REQUESTS, GameNotificationIDs::FRIEND_SYSTEM);
    s->SetParent(GameNotificationIDs::FRIEND_NEW_FRIEND, GameNotificationIDs::FRIEND_SYSTEM);
    // Overwrites the count, with 0 when there is no login model; AddPlayerToFriendList later
    // counts up from this value.
    s->SetNotificationCount(GameNotificationIDs::FRIEND_NEW_FRIEND, login ? login->LoginData.newfriendscount() : 0);
}

} // namespace skarn
