#include "game/chat/ChatController.h"

#include <algorithm>
#include <any>
#include <limits>
#include <utility>

#include "framework/core/app/GameMgr.h"
#include "framework/core/events/EventMgr.h"
#include "framework/core/log/Logger.h"
#include "framework/core/time/SysTimeUtil.h"
#include "framework/net/NetHooks.h"
#include "framework/net/http/BlockScreenFilter.h"
#include "framework/net/http/HttpResponse.h"
#include "framework/net/http/HttpRouter.h"
#include "framework/net/http/NetErrorCodeUtil.h"
#include "framework/ui/text/Localization.h"
#include "game/chat/ChatModel.h"
#include "game/chat/ChatService.h"
#include "game/data/ChatIds.h"
#include "game/economy/SysMailModel.h"
#include "game/rooms/RankBattleModel.h"
#include "game/services/GameNotificationIDs.h"
#include "game/services/NotificationCountService.h"
#include "game/social/settings/UserSettingModel.h"
#include "game/social/user/UserModel.h"
#include "game/social/user/UserProfileController.h"
#include "game/ui/SeamLookup.h"
#include "game/ui/UiSeams.h"
#include "protocol/metadata_features.pb.h"
#include "protocol/stream_push_chat.pb.h"
#include "protocol/user.pb.h"

namespace skarn {

namespace {

std::string UnreadId(const std::string& remoteUid) {
    return GameNotificationIDs::Fill(GameNotificationIDs::CHAT_USER, remoteUid);
}

NotificationCountService* Counts() {
    return seams::FirstService<NotificationCountService>();
}

void LinkUnread(const std::string& remoteUid) {
    if (NotificationCountService* n = Counts()) n->SetParent(UnreadId(remoteUid), GameNotificationIDs::CHAT);
}

void LogStoreError(const orn::SqliteException& e) {
    orn::Logger::LogError("{0}", e.what());
}

std::string Loc(std::string_view id) {
    return orn::Localization::GetLocString(id);
}

bool Failed(const orn::SqliteException* e, bool ok) {
    return e != nullptr || !ok;
}

} // namespace

ChatController& ChatController::GetInstance() {
    static ChatController* instance = new ChatController();
    return *instance;
}

void ChatController::ResetForTest() {
    ChatController& c = GetInstance();
    c.DropRun();
    c.ClearAccount();
    c.ownerUid_.clear();
    c.run_ = nullptr;
}

void ChatController::Check() {
    const UserModel* user = seams::FirstModel<UserModel>();
    if (user != run_.Get()) {
        orn::Logger::LogMsg("chat state of a new run");
        DropRun();
        run_ = user;
    }
    const std::string uid = user != nullptr ? user->Uid.value_or(std::string()) : std::string();
    if (uid != ownerUid_) {
        orn::Logger::LogMsg("chat state of player: {0}", uid);
        ClearAccount();
        ownerUid_ = uid;
    }
}

void ChatController::ClearAccount() {
    users_.clear();
    userMap_.clear();
    messages_.clear();
    selectedUid_.clear();
    userInited_ = false;
    loadingNext_ = false;
    refreshPending_ = false;
    syncing_ = 0;
    afterSync_.clear();
    timedOutTo_.clear();
    storing_.clear();
    ++epoch_;
}

void ChatController::DropRun() {
    // The old run's blocker and timer host are gone with it.
    sending_ = false;
    sendingTo_.clear();
    sendingTimer_ = {};
    timedOutTo_.clear();
    view_ = nullptr;
    // The answers these wait for are dropped with the old epoch.
    storing_.clear();
    ++epoch_;
}

void ChatController::SetView(IChatView* view) {
    Check();
    view_ = view;
}

std::string ChatController::GetUid() const {
    const UserModel* user = seams::FirstModel<UserModel>();
    return user != nullptr ? user->Uid.value_or(std::string()) : std::string();
}

std::string ChatController::GetChannelID(const std::string& uid1, const std::string& uid2) {
    return ChannelId(uid1, uid2);
}

const std::string& ChatController::GetSelectedUid() {
    Check();
    return selectedUid_;
}

const ChatController::UserList& ChatController::Users() {
    Check();
    return users_;
}

ChatController::UserPtr ChatController::FindUser(const std::string& remoteUid) {
    Check();
    auto it = userMap_.find(remoteUid);
    return it != userMap_.end() ? it->second : nullptr;
}

const ChatController::MessageList* ChatController::Messages(const std::string& remoteUid) {
    Check();
    auto it = messages_.find(remoteUid);
    return it != messages_.end() ? &it->second : nullptr;
}

bool ChatController::UserInited() {
    Check();
    return userInited_;
}

bool ChatController::LoadingNext() {
    Check();
    return loadingNext_;
}

int ChatController::ScrollCapacity() const {
    const IChatView* v = view_.Get();
    return v != nullptr ? v->ScrollCapacity() : DEFAULT_SCROLL_CAPACITY;
}

// ---- lists ----

void ChatController::InitUsers(Next next) {
    Check();
    if (userInited_) {
        if (next) next();
        return;
    }
    if (syncing_ > 0) {
        afterSync_.push_back([this, epoch = epoch_, next = std::move(next)]() mutable {
            if (Live(epoch)) InitUsers(std::move(next));
        });
        return;
    }
    if (refreshPending_) {
        // Partners stored by a log-in batch before profiles could be asked: name them before listing.
        RefreshThen([this, epoch = epoch_, next = std::move(next)]() mutable {
            if (Live(epoch)) ReadUsers(std::move(next));
        });
        return;
    }
    ReadUsers(std::move(next));
}

void ChatController::ReadUsers(Next next) {
    ChatUser::FindAll([this, epoch = epoch_, next = std::move(next)](const orn::SqliteException* e,
                                                                     const orn::DataTable& table) mutable {
        if (!Live(epoch)) return;
        if (e != nullptr) {
            // The frame waits for this answer to open: give it what is cached and read again next time.
            LogStoreError(*e);
            if (next) next();
            return;
        }
        for (const orn::DataRow& row : table.Rows()) {
            auto user = std::make_shared<ChatUser>(ChatUser::Parse(row));
            if (user->remoteUid.empty() || user->remoteUid == SystemUid) continue;
            UpdateUserCache(user);
            LinkUnread(user->remoteUid);
        }
        GetAllLatestMessages(std::move(next));
        UpdateSystemUser();
        userInited_ = true;
    });
}

void ChatController::GetAllLatestMessages(Next next) {
    Check();
    const std::size_t target = users_.size();
    if (target == 0) {
        if (next) next();
        return;
    }
    auto count = std::make_shared<std::size_t>(0);
    auto done = std::make_shared<Next>(std::move(next));
    const std::string own = GetUid();
    const UserList snapshot = users_;
    for (const UserPtr& user : snapshot) {
        if (user->remoteUid == SystemUid) {
            if (++*count == target) {
                if (*done) (*done)();
                break;
            }
            continue;
        }
        ChatMessage::FindLatestOne(GetChannelID(user->remoteUid, own), own,
                                   [this, epoch = epoch_, remote = user->remoteUid, count, target,
                                    done](const orn::SqliteException* e, const orn::DataTable& t) {
                                       if (!Live(epoch)) return;
                                       ++*count;
                                       if (e != nullptr)
                                           LogStoreError(*e);
                                       else if (t.Rows().size() == 1)
                                           AddMessage(remote, ChatMessage::Parse(t.Rows().front()));
                                       if (*count == target && *done) (*done)();
                                   });
    }
}

bool ChatController::AddMessage(const std::string& remoteUid, const ChatMessage& message) {
    Check();
    MessageList& list = messages_[remoteUid];
    const auto same = std::find_if(list.begin(), list.end(), [&](const MessagePtr& m) {
        return ChatMessage::IsEqual(m.get(), &message);
    });
    const bool added = same == list.end();
    if (added) list.push_back(std::make_shared<ChatMessage>(message));
    // An equal message already listed is the one loaded.
    if (auto it = userMap_.find(remoteUid); it != userMap_.end())
        it->second->latestMsg = added ? message : **same;
    return added;
}

void ChatController::SelectUser(std::string uid, bool sortUser) {
    Check();
    if (uid.empty() && !users_.empty()) uid = users_.front()->remoteUid;
    if (uid == selectedUid_) {
        if (sortUser) {
            sortUsers();
            if (IChatView* v = view_.Get()) v->SetUsers(users_, sortUser);
        }
        if (uid != SystemUid) return;
    }
    selectedUid_ = uid;
    EnsureUserInCache(uid, [this, epoch = epoch_, uid, sortUser](const UserPtr&) {
        if (!Live(epoch)) return;
        SetMessages(uid, [this, epoch, uid, sortUser] {
            if (!Live(epoch) || selectedUid_ != uid) return;
            UpdateUI(sortUser);
            if (uid == SystemUid) return;
            if (NotificationCountService* n = Counts()) n->SetNotificationCount(UnreadId(uid), 0);
        });
    });
}

void ChatController::UnSelectUser() {
    Check();
    selectedUid_.clear();
}

void ChatController::SetMessages(const std::string& uid, Next next) {
    Check();
    if (uid == SystemUid) {
        SetSystemMessages();
        if (next) next();
        return;
    }
    ChatMessage::FindAll(GetChannelID(uid, GetUid()), nullptr, ScrollCapacity(),
                         [this, epoch = epoch_, uid, next = std::move(next)](const orn::SqliteException* e,
                                                                             const orn::DataTable& t) {
                             if (!Live(epoch)) return;
                             if (e != nullptr) {
                                 LogStoreError(*e);
                                 return;
                             }
                             MessageList list;
                             list.reserve(t.Rows().size());
                             for (auto it = t.Rows().rbegin(); it != t.Rows().rend(); ++it)
                                 list.push_back(std::make_shared<ChatMessage>(ChatMessage::Parse(*it)));
                             messages_[uid] = list;
                             if (auto u = userMap_.find(uid); u != userMap_.end() && !list.empty())
                                 u->second->latestMsg = *list.back();
                             if (next) next();
                         });
}

void ChatController::LoadNextList(const ChatMessage* first) {
    Check();
    if (loadingNext_ || selectedUid_.empty()) return;
    const std::string remote = selectedUid_;
    loadingNext_ = true;
    ChatMessage::FindAll(
        GetChannelID(remote, GetUid()), first, ScrollCapacity(),
        [this, epoch = epoch_, remote](const orn::SqliteException* e, const orn::DataTable& t) {
            if (!Live(epoch)) return;
            loadingNext_ = false;
            if (e != nullptr) {
                LogStoreError(*e);
                return;
            }
            MessageList list;
            MessageList& current = messages_[remote];
            list.reserve(t.Rows().size() + current.size());
            // A message already listed (one that arrived while shown, with an older key) is not shown twice.
            for (auto it = t.Rows().rbegin(); it != t.Rows().rend(); ++it) {
                auto m = std::make_shared<ChatMessage>(ChatMessage::Parse(*it));
                const auto same = std::find_if(current.begin(), current.end(), [&](const MessagePtr& c) {
                    return ChatMessage::IsEqual(c.get(), m.get());
                });
                if (same == current.end()) list.push_back(std::move(m));
            }
            const bool noOlder = list.empty();
            list.insert(list.end(), current.begin(), current.end());
            current = std::move(list);
            if (auto u = userMap_.find(remote); u != userMap_.end() && !current.empty())
                u->second->latestMsg = *current.back();
            UpdateUI(false);
            if (!noOlder || !Live(epoch) || remote != selectedUid_) return;
            if (IChatView* v = view_.Get()) v->NoOlderMessages();
        });
}

void ChatController::UpdateUI(bool sortUser) {
    Check();
    IChatView* v = view_.Get();
    if (v == nullptr) return;
    if (sortUser) sortUsers();
    v->SetUsers(users_, sortUser);
    // The view may have gone or changed the selection while it ran.
    v = view_.Get();
    if (v == nullptr || selectedUid_.empty()) return;
    auto selected = userMap_.find(selectedUid_);
    // A partner still being fetched: the shown messages stay.
    if (selected == userMap_.end()) return;
    const ChatUser& partner = *selected->second;
    const UserModel* me = seams::FirstModel<UserModel>();
    const RankBattleModel* rank = seams::FirstModel<RankBattleModel>();
    const std::string ownPic = me != nullptr ? me->UserPortraitURL().value_or(std::string()) : std::string();
    const std::string ownFrame = rank != nullptr ? rank->GetMyTierPicFrame() : std::string();
    const MessageList& list = messages_[selectedUid_];
    for (const MessagePtr& m : list) {
        const bool theirs = m->sender == partner.remoteUid;
        m->pic = theirs ? partner.pic : ownPic;
        m->picFrame = theirs ? partner.picFrame : ownFrame;
    }
    v->SetMessages(list);
}

void ChatController::sortUsers() {
    Check();
    if (users_.size() < 2) return;
    // Each weight once; the index breaks ties, so equal weights keep their previous order.
    std::vector<std::pair<std::int64_t, std::size_t>> keyed;
    keyed.reserve(users_.size());
    for (std::size_t i = 0; i < users_.size(); ++i)
        keyed.emplace_back(users_[i]->GetSortWeight(), i);
    const auto before = [](const auto& a, const auto& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    if (std::is_sorted(keyed.begin(), keyed.end(), before)) return;
    std::sort(keyed.begin(), keyed.end(), before);
    UserList sorted;
    sorted.reserve(users_.size());
    for (const auto& k : keyed)
        sorted.push_back(std::move(users_[k.second]));
    users_.swap(sorted);
}

void ChatController::DeleteSelectedUser(ErrorNext next) {
    Check();
    const std::string remote = selectedUid_;
    const std::string own = GetUid();
    if (userMap_.find(remote) == userMap_.end()) {
        if (next) next(nullptr);
        return;
    }
    ChatMessage::DeleteByChannelID(
        GetChannelID(own, remote), [this, epoch = epoch_, remote, own,
                                    next = std::move(next)](const orn::SqliteException* e, bool) mutable {
            if (!Live(epoch)) return;
            if (e != nullptr) {
                LogStoreError(*e);
                if (next) next(e);
                return;
            }
            messages_.erase(remote);
            ChatUser::Delete(
                own, remote,
                [this, epoch, remote, next = std::move(next)](const orn::SqliteException* e2, bool) {
                    if (!Live(epoch)) return;
                    if (e2 != nullptr) {
                        LogStoreError(*e2);
                        if (next) next(e2);
                        return;
                    }
                    RemoveUser(remote);
                    if (next) next(nullptr);
                });
        });
}

// ---- partners ----

void ChatController::RemoveUser(const std::string& remoteUid) {
    if (userMap_.erase(remoteUid) == 0) return;
    std::erase_if(users_, [&](const UserPtr& u) { return u->remoteUid == remoteUid; });
}

void ChatController::UpdateUserCache(const UserPtr& user) {
    Check();
    if (!user) return;
    RemoveUser(user->remoteUid);
    userMap_[user->remoteUid] = user;
    users_.push_back(user);
}

void ChatController::EnsureUserInCache(const std::string& uid, UserNext next) {
    Check();
    if (uid.empty()) {
        orn::Logger::LogWarning("uid is null");
        return;
    }
    if (auto it = userMap_.find(uid); it != userMap_.end()) {
        if (next) next(it->second);
        return;
    }
    FetchNewUser(uid, [this, uid, next = std::move(next)](const UserPtr& user) {
        // A uid cached while its profile was on the way keeps the cached user.
        if (!user || userMap_.count(uid) != 0) return;
        UpdateUserCache(user);
        if (next) next(user);
    });
}

void ChatController::FetchNewUser(const std::string& uid, UserNext then) {
    FetchProfiles({uid}, [this, epoch = epoch_, then = std::move(then)](const std::optional<UserList>& found) {
        if (!Live(epoch)) return;
        if (!found) {
            then(nullptr);
            return;
        }
        if (found->empty()) {
            orn::Logger::LogError("Error GetUserProfiles");
            then(nullptr);
            return;
        }
        const UserPtr& user = found->front();
        user->ts = orn::SysTimeUtil::GetCurrentTimestamp();
        user->isNew = true;
        then(user);
    });
}

void ChatController::EnsureUserInDB(const std::string& uid, UserNext next) {
    Check();
    if (uid.empty()) {
        orn::Logger::LogWarning("uid is null");
        return;
    }
    if (auto it = userMap_.find(uid); it != userMap_.end() && !it->second->isNew) {
        if (next) next(nullptr);
        return;
    }
    // Messages that come together from a new partner wait on one fetch-and-store of it, so each goes on once
    // whatever order the profile and store answers take.
    auto [waiting, first] = storing_.try_emplace(uid);
    waiting->second.push_back(std::move(next));
    if (!first) return;
    if (auto it = userMap_.find(uid); it != userMap_.end()) {
        StoreInDB(uid, it->second);
        return;
    }
    FetchNewUser(uid, [this, uid](const UserPtr& fetched) {
        if (!fetched) {
            EndStoring(uid, nullptr, false);
            return;
        }
        // A partner cached while its profile was on the way is the one stored and handed on.
        const auto cached = userMap_.find(uid);
        const UserPtr user = cached != userMap_.end() ? cached->second : fetched;
        if (!user->isNew) {
            EndStoring(uid, nullptr, true);
            return;
        }
        StoreInDB(uid, user);
    });
}

void ChatController::StoreInDB(const std::string& uid, const UserPtr& user) {
    // Ended under the uid asked for: the profile's own uid is the server's word.
    ChatUser::Insert(*user, [this, epoch = epoch_, uid, user](const orn::SqliteException* e, bool ok) {
        if (!Live(epoch)) return;
        if (Failed(e, ok)) {
            if (e != nullptr) LogStoreError(*e);
            EndStoring(uid, nullptr, false);
            return;
        }
        UpdateUserCache(user);
        LinkUnread(user->remoteUid);
        EndStoring(uid, user, true);
    });
}

void ChatController::EndStoring(const std::string& uid, const UserPtr& user, bool stored) {
    auto waiting = storing_.extract(uid);
    if (waiting.empty() || !stored) return;
    for (UserNext& next : waiting.mapped())
        if (next) next(user);
}

void ChatController::FetchProfiles(const std::vector<std::string>& uids, ProfilesNext next) {
    auto* profiles = seams::FirstController<UserProfileController>();
    if (profiles == nullptr) {
        orn::Logger::LogWarning("no profile controller");
        if (next) next(std::nullopt);
        return;
    }
    // Without a router the request would never answer.
    if (seams::HttpRouter() == nullptr) {
        orn::Logger::LogError("no http router for:{0}", UserProfileController::PROFILES_PATH);
        if (next) next(std::nullopt);
        return;
    }
    profiles->GetUserProfilesByUid(uids, [this, epoch = epoch_, own = GetUid(),
                                          next = std::move(next)](orn::HttpRequest&, orn::HttpResponse& rsp) {
        if (!Live(epoch)) return;
        if (!rsp.OK()) {
            orn::Logger::LogError("Error get userprofiles. {0}", rsp.ErrorCode);
            orn::NetErrorCodeUtil::CheckAndHandleErrorCode(rsp.ErrorCode);
            if (next) next(std::nullopt);
            return;
        }
        UserList users;
        if (const auto res = rsp.PbMsg<proto::GetusersProfileRes>()) {
            for (const proto::UserProfile& p : res->profiles()) {
                auto u = std::make_shared<ChatUser>();
                u->uid = own;
                u->remoteUid = p.uid();
                u->name = p.name();
                u->pic = p.pic();
                u->picFrame = p.picframe();
                u->flag = p.flag();
                u->type = ChatUser::TYPE_PLAYER;
                users.push_back(std::move(u));
            }
        }
        if (next) next(users);
    });
}

void ChatController::GetUserProfiles(const std::vector<std::string>& uids, UsersNext next) {
    Check();
    FetchProfiles(uids, [next = std::move(next)](const std::optional<UserList>& users) {
        if (users && next) next(*users);
    });
}

void ChatController::RefreshUserInfo() {
    Check();
    RefreshThen({});
}

void ChatController::EndSync(std::uint64_t epoch) {
    if (!Live(epoch) || --syncing_ > 0) return;
    std::vector<Next> waiting;
    waiting.swap(afterSync_);
    for (Next& n : waiting)
        n();
}

void ChatController::RefreshThen(Next done) {
    auto finish = std::make_shared<Next>(std::move(done));
    auto run = [finish] {
        if (*finish) (*finish)();
    };
    ChatUser::FindAll(
        [this, epoch = epoch_, finish, run](const orn::SqliteException* e, const orn::DataTable& t) {
            if (!Live(epoch)) return;
            if (e != nullptr) {
                LogStoreError(*e);
                run();
                return;
            }
            std::vector<std::string> uids;
            for (const orn::DataRow& row : t.Rows()) {
                const std::string* remote = row.GetText("remoteUid");
                if (remote != nullptr && !remote->empty()) uids.push_back(*remote);
            }
            if (uids.empty()) {
                run();
                return;
            }
            if (seams::FirstController<UserProfileController>() == nullptr) {
                orn::Logger::LogWarning("no profile controller");
                refreshPending_ = true;
                run();
                return;
            }
            refreshPending_ = false;
            FetchProfiles(uids, [this, epoch, run](const std::optional<UserList>& users) {
                if (!Live(epoch)) return;
                if (!users || users->empty()) {
                    if (users) orn::Logger::LogWarning("no user");
                    run();
                    return;
                }
                std::vector<ChatUser> rows;
                rows.reserve(users->size());
                for (const UserPtr& u : *users)
                    rows.push_back(*u);
                ChatUser::Update(rows, [this, epoch, run](const orn::SqliteException*, bool) {
                    if (Live(epoch)) run();
                });
            });
        });
}

// ---- the system conversation ----

void ChatController::UpdateSystemUser() {
    Check();
    RemoveUser(SystemUid);
    messages_.erase(SystemUid);
    auto sys = std::make_shared<ChatUser>();
    sys->remoteUid = SystemUid;
    sys->name = Loc("ID_CHAT_SYSTEM_NAME");
    sys->type = ChatUser::TYPE_SYS;
    sys->pic = "system_avatar.png";
    sys->flag = "AA";
    userMap_[SystemUid] = sys;
    users_.insert(users_.begin(), sys);
    const SysMailModel* mails = seams::FirstModel<SysMailModel>();
    if (mails == nullptr || !mails->SysMails() || mails->SysMails()->empty()) {
        messages_.try_emplace(SystemUid);
        ChatMessage welcome;
        welcome.type = ChatMessage::MSG_PM;
        welcome.sender = SystemUid;
        welcome.receiver = GetUid();
        welcome.channelID = GetChannelID(SystemUid, welcome.receiver);
        welcome.content = Loc("ID_CHAT_FAQ_USER_MESSAGE");
        welcome.ts = orn::SysTimeUtil::GetCurrentTimestamp();
        AddMessage(SystemUid, welcome);
        return;
    }
    SetSystemMessages();
}

void ChatController::SetSystemMessages() {
    const SysMailModel* mails = seams::FirstModel<SysMailModel>();
    if (mails == nullptr || !mails->SysMails() || mails->SysMails()->empty()) return;
    MessageList list;
    list.reserve(mails->SysMails()->size());
    for (const proto::SysMail& mail : *mails->SysMails())
        list.push_back(std::make_shared<ChatMessage>(ParseSysMail(mail)));
    if (auto u = userMap_.find(SystemUid); u != userMap_.end()) u->second->latestMsg = *list.back();
    messages_[SystemUid] = std::move(list);
}

ChatMessage ChatController::ParseSysMail(const proto::SysMail& mail) {
    ChatMessage m;
    m.type = ChatMessage::MSG_MAIL;
    m.sender = SystemUid;
    m.tmpID = mail.setid();
    m.content = mail.title();
    m.claimed = mail.claimed();
    m.ts = mail.ts();
    m.redeemers = ChatMessage::Redeemers(mail.attachment().begin(), mail.attachment().end());
    m.refer = mail;
    return m;
}

void ChatController::InsertFaqMessage(const std::string& groupName, const std::string& question) {
    Check();
    const FaqModel* faq = seams::FirstModel<FaqModel>();
    if (faq == nullptr || !faq->Conf) {
        orn::Logger::LogMsg("no faq config");
        return;
    }
    auto list = messages_.find(SystemUid);
    if (list == messages_.end()) {
        orn::Logger::LogError("no system user");
        return;
    }
    ChatMessage m;
    m.sender = SystemUid;
    m.receiver = GetUid();
    m.channelID = GetChannelID(SystemUid, m.receiver);
    m.ts = orn::SysTimeUtil::GetCurrentTimestamp();
    const auto& groups = faq->Conf->groups();
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const proto::FaqGroup& g) { return g.name() == groupName; });
    if (!question.empty()) {
        m.type = ChatMessage::MSG_FAQ_QA;
        if (group != groups.end()) {
            const auto qa = std::find_if(group->qas().begin(), group->qas().end(),
                                         [&](const proto::FaqQa& q) { return q.question() == question; });
            if (qa != group->qas().end()) m.refer = *qa;
        }
    } else if (!groupName.empty()) {
        m.type = ChatMessage::MSG_FAQ_GROUP;
        if (group != groups.end()) m.refer = *group;
    } else {
        m.type = ChatMessage::MSG_FAQ_GROUPS;
        m.refer = std::vector<proto::FaqGroup>(groups.begin(), groups.end());
    }
    auto added = std::make_shared<ChatMessage>(std::move(m));
    list->second.push_back(added);
    if (auto u = userMap_.find(SystemUid); u != userMap_.end()) u->second->latestMsg = *added;
}

// ---- sending ----

bool ChatController::Sending() {
    Check();
    return sending_;
}

void ChatController::SetSending(bool value) {
    Check();
    if (value == sending_) {
        orn::Logger::LogError("repeating set sending state");
        return;
    }
    if (value) {
        ++sendSeq_;
        timedOutTo_.clear();
        orn::NetHooks::ScreenBlocker().BlockScreen(true);
        sendingTimer_ = orn::CoroutineMgr::SetTimeout(
            [this, epoch = epoch_] {
                if (!Live(epoch)) return;
                orn::NetHooks::Toast().ShowToast(Loc("ID_CHAT_SEND_MESSAGE_TIMEOUT"));
                timedOutTo_ = sendingTo_;
                SetSending(false);
            },
            SEND_TIMEOUT_MS);
    } else {
        if (sendingTimer_) orn::CoroutineMgr::ClearTimeout(sendingTimer_);
        sendingTimer_ = {};
        sendingTo_.clear();
        orn::NetHooks::ScreenBlocker().UnBlockScreen(true);
    }
    sending_ = value;
}

void ChatController::SendMessage(const std::string& content) {
    Check();
    if (sending_) {
        orn::Logger::LogError("last message is sending");
        return;
    }
    if (selectedUid_.empty()) return;
    const std::string to = selectedUid_;
    SetSending(true);
    sendingTo_ = to;
    ChatService* chat = seams::FirstService<ChatService>();
    if (chat == nullptr || !chat->SendToUser(to, ChatMessage::MSG_PM, content)) SetSending(false);
}

bool ChatController::SendGift(const std::string& receiver) {
    Check();
    if (sending_) {
        orn::Logger::LogError("last message is sending");
        return false;
    }
    if (receiver.empty()) return false;
    SetSending(true);
    sendingTo_ = receiver;
    ChatService* chat = seams::FirstService<ChatService>();
    if (chat == nullptr || !chat->SendToUser(receiver, ChatMessage::MSG_GIFT, "")) {
        SetSending(false);
        return false;
    }
    return true;
}

void ChatController::OnReceiveACK(const std::string& receiverUid, std::int64_t id, std::int64_t ts,
                                  const std::string& type, const std::string& content) {
    Check();
    const std::uint64_t send = sending_ ? sendSeq_ : 0;
    if (!sending_) {
        // Only the send that timed out may still be answered: anything else would be stored as a message
        // the player never sent.
        if (receiverUid.empty() || receiverUid != timedOutTo_) {
            orn::Logger::LogWarning("ack without a send in flight dropped, receiver: {0}", receiverUid);
            return;
        }
        timedOutTo_.clear();
        orn::Logger::LogWarning("received ack when the state is`t sending");
    } else if (receiverUid != sendingTo_) {
        orn::Logger::LogError("ack receiver mismatch: {0} {1}", sendingTo_, receiverUid);
    }
    if (type == ChatMessage::MSG_GIFT) {
        OnGiftAck(receiverUid, send);
    } else if (type == ChatMessage::MSG_PM) {
        OnPmAck(receiverUid, id, ts, content, send);
    } else {
        EndSend(send);
        orn::Logger::LogError("receive ack type={0}", type);
    }
}

void ChatController::EndSend(std::uint64_t send) {
    if (sending_ && send != 0 && send == sendSeq_) SetSending(false);
}

void ChatController::OnGiftAck(const std::string& receiver, std::uint64_t send) {
    EndSend(send);
    if (orn::GameMgr* gm = seams::Gm())
        gm->EventMgr().EmitEvent(orn::GeneralEvent(EVENT_SEND_GIFT_SUCCESS, receiver));
    orn::HttpRouter* router = seams::HttpRouter();
    if (router == nullptr) {
        orn::Logger::LogError("no http router for:{0}", UserProfileController::PROFILE_PATH);
        return;
    }
    proto::UserProfileReq req;
    req.set_uid(receiver);
    auto userData = std::make_shared<orn::HttpUserData>();
    userData->insert_or_assign(std::string(orn::BlockScreenFilter::USER_DATA_KEY),
                               std::any(orn::BlockScreenFilter::BlockScreenConfig{true, true}));
    router->PostPbMsg(
        UserProfileController::PROFILE_PATH, req,
        [this, epoch = epoch_](orn::HttpRequest&, orn::HttpResponse& rsp) {
            if (!Live(epoch)) return;
            const auto profile = rsp.OK() ? rsp.PbMsg<proto::UserProfile>() : std::nullopt;
            if (!profile) {
                orn::Logger::LogError("Error get userprofile. {0}", rsp.ErrorCode);
                return;
            }
            const std::string args[] = {profile->name()};
            orn::NetHooks::Toast().ShowToast(
                orn::Localization::GetLocFormatString("ID_FRIEND_SYSTEM_SEND_GIFT_SUCCESS", args));
        },
        false, GIFT_PROFILE_TIMEOUT_MS, userData);
}

void ChatController::OnPmAck(const std::string& receiver, std::int64_t id, std::int64_t ts,
                             const std::string& content, std::uint64_t send) {
    if (ChatModel* model = seams::FirstModel<ChatModel>())
        model->EventMgr().EmitEvent(orn::GeneralEvent(EVENT_ACK_MESSAGE));
    Check(); // a listener may have signed the player out
    ChatMessage own;
    own.type = ChatMessage::MSG_PM;
    own.sender = GetUid();
    own.receiver = receiver;
    own.channelID = GetChannelID(own.sender, receiver);
    own.content = content;
    own.ts = ts;
    own.id = id;
    ChatMessage::Insert(own,
                        [this, epoch = epoch_, own, receiver, send](const orn::SqliteException* e, bool ok) {
                            if (!Live(epoch)) return;
                            if (Failed(e, ok)) {
                                if (e != nullptr) LogStoreError(*e);
                                EndSend(send);
                                return;
                            }
                            AddMessage(receiver, own);
                            // Delivered and stored: the send is over, whatever the partner's lookup does (the
                            // screen may be closed, the profile request may fail).
                            EndSend(send);
                            EnsureUserInDB(receiver, [this, epoch](const UserPtr&) {
                                if (Live(epoch)) UpdateUI(true);
                            });
                        });
}

// ---- receiving ----

void ChatController::RaiseUnread(const std::string& sender) {
    if (sender == selectedUid_) return;
    NotificationCountService* n = Counts();
    if (n == nullptr) return;
    // A partner not listed yet (one of a log-in batch) still counts under the chat badge.
    LinkUnread(sender);
    const std::string id = UnreadId(sender);
    const std::int32_t count = n->GetNotificationCount(id);
    n->SetNotificationCount(id, count < std::numeric_limits<std::int32_t>::max() ? count + 1 : count);
}

void ChatController::SendACK(std::int64_t id) {
    Check();
    if (ChatService* chat = seams::FirstService<ChatService>()) chat->SendACK(id);
}

void ChatController::OnReceiveMessage(const proto::SCChatToUser& wire) {
    Check();
    const ChatMessage message = ChatMessage::Parse(wire);
    ChatMessage::Insert(message, [this, epoch = epoch_, message](const orn::SqliteException* e, bool ok) {
        if (!Live(epoch)) return;
        if (Failed(e, ok)) {
            // Not acknowledged: the server sends it again.
            orn::Logger::LogError("store chat message failed: {0}, {1}", message.id,
                                  e != nullptr ? e->what() : "");
            return;
        }
        SendACK(message.id);
        EnsureUserInDB(message.sender, [this, epoch, message](const UserPtr&) {
            if (!Live(epoch)) return;
            if (!AddMessage(message.sender, message)) return;
            UpdateUI(true);
            RaiseUnread(message.sender);
        });
    });
}

void ChatController::ReceiveNewMessages(const proto::SCChatNewMessages& batch) {
    Check();
    if (batch.msgs_size() == 0) return;
    struct Pending {
        std::vector<ChatMessage> messages;
        std::vector<bool> stored;
        std::size_t answered = 0;
    };
    ++syncing_;
    auto pending = std::make_shared<Pending>();
    for (const proto::SCChatToUser& wire : batch.msgs())
        pending->messages.push_back(ChatMessage::Parse(wire));
    pending->stored.assign(pending->messages.size(), false);
    for (std::size_t i = 0; i < pending->messages.size(); ++i) {
        ChatMessage::Insert(
            pending->messages[i], [this, epoch = epoch_, pending, i](const orn::SqliteException* e, bool ok) {
                if (!Live(epoch)) return;
                pending->stored[i] = !Failed(e, ok);
                if (!pending->stored[i])
                    orn::Logger::LogError("store chat message failed: {0}, {1}", pending->messages[i].id,
                                          e != nullptr ? e->what() : "");
                if (++pending->answered < pending->messages.size()) return;
                std::vector<std::int64_t> ids;
                std::vector<std::string> senders;
                for (std::size_t k = 0; k < pending->messages.size(); ++k) {
                    if (!pending->stored[k]) continue;
                    const ChatMessage& m = pending->messages[k];
                    ids.push_back(m.id);
                    if (std::find(senders.begin(), senders.end(), m.sender) == senders.end())
                        senders.push_back(m.sender);
                    if (AddMessage(m.sender, m)) RaiseUnread(m.sender);
                }
                if (ids.empty()) {
                    EndSync(epoch);
                    return;
                }
                if (ChatService* chat = seams::FirstService<ChatService>()) chat->SendNewMessagesACK(ids);
                // A worker turn of their own: a failing partner row must not undo the messages.
                auto left = std::make_shared<std::size_t>(senders.size());
                const std::string own = GetUid();
                for (const std::string& sender : senders) {
                    if (sender.empty()) {
                        if (--*left == 0) RefreshThen([this, epoch] { EndSync(epoch); });
                        continue;
                    }
                    ChatUser row;
                    row.uid = own;
                    row.remoteUid = sender;
                    ChatUser::Insert(row, [this, epoch, left](const orn::SqliteException* e2, bool) {
                        if (!Live(epoch)) return;
                        if (e2 != nullptr) LogStoreError(*e2);
                        if (--*left == 0) RefreshThen([this, epoch] { EndSync(epoch); });
                    });
                }
                UpdateUI(true);
            });
    }
}

void ChatController::SetGiftMessageClaimed(const std::string& uid, std::int64_t id, bool claimed) {
    Check();
    ChatMessage::UpdateClaimedInfo(
        id, claimed, [this, epoch = epoch_, uid, id](const orn::SqliteException* e, bool) {
            if (!Live(epoch)) return;
            if (e != nullptr) {
                LogStoreError(*e);
                return;
            }
            auto list = messages_.find(uid);
            if (list == messages_.end()) {
                orn::Logger::LogError("no messages of user: {0}", uid);
                return;
            }
            for (auto it = list->second.rbegin(); it != list->second.rend(); ++it) {
                if ((*it)->id != id) continue;
                (*it)->claimed = true;
                break;
            }
            UpdateUI(false);
        });
}

} // namespace skarn
