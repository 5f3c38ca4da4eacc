#pragma once
// The client's private conversations: the partner list (the system conversation first), the loaded messages
// of each conversation, the selection, paging from the chat store, sending with one message in flight, and
// what the chat connection hands in (installed as its IChatInbound).
// - One object for the process, created on first use. Main thread only; store reads and profile requests
//   answer on later frames through callbacks.
// - The state belongs to one signed-in player in one application run: every entry point first compares the
//   player's uid and the run (the registered UserModel) with those it was built under. Another uid drops the
//   lists, the selection and the loading flags; another run also drops the message in flight (without
//   touching the old screen blocker), its time-out and the view. Answers and timers of an earlier state
//   never reach the new one.
// - A listing asked for while a log-in batch is still being stored and named waits for it.
// - A received message is acknowledged only once its row is written (a re-delivered one already stored
//   counts as written); an unwritten one comes again from the server. Log lines carry ids and lengths,
//   never message text.
// - Messages from a partner not stored yet wait on one fetch-and-store of that partner: each is listed and
//   counted once (under the chat badge), whatever order the store and profile answers take.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/core/time/CoroutineMgr.h"
#include "game/chat/ChatRecords.h"
#include "game/chat/IChatInbound.h"
#include "game/chat/IChatView.h"
#include "platform/engine/scene/Object.h"

namespace proto {
class SysMail;
}

namespace skarn {

class UserModel;

class ChatController : public IChatInbound {
public:
    static constexpr const char* SystemUid = "system";
    static constexpr int SEND_TIMEOUT_MS = 3000;
    static constexpr int GIFT_PROFILE_TIMEOUT_MS = 5000;
    // Rows per page without a view to ask.
    static constexpr int DEFAULT_SCROLL_CAPACITY = 10;
    static constexpr const char* EVENT_SEND_GIFT_SUCCESS = "SEND_GIFT_SECCESS";
    static constexpr const char* EVENT_ACK_MESSAGE = "ack_message";

    using UserPtr = std::shared_ptr<ChatUser>;
    using MessagePtr = std::shared_ptr<ChatMessage>;
    using UserList = IChatView::UserList;
    using MessageList = IChatView::MessageList;
    using Next = std::function<void()>;
    using UserNext = std::function<void(const UserPtr& user)>;
    using UsersNext = std::function<void(const UserList& users)>;
    using ErrorNext = std::function<void(const orn::SqliteException* error)>;

    static ChatController& GetInstance();
    // Back to the state of a process that never used it (tests run many applications in one process).
    static void ResetForTest();

    ChatController(const ChatController&) = delete;
    ChatController& operator=(const ChatController&) = delete;

    void SetView(IChatView* view);
    IChatView* View() const { return view_.Get(); }

    std::string GetUid() const;
    static std::string GetChannelID(const std::string& uid1, const std::string& uid2);
    const std::string& GetSelectedUid();
    const UserList& Users();
    UserPtr FindUser(const std::string& remoteUid);
    // The loaded list of a conversation, or null.
    const MessageList* Messages(const std::string& remoteUid);
    bool UserInited();
    bool LoadingNext();

    void InitUsers(Next next);
    void SelectUser(std::string uid, bool sortUser);
    void UnSelectUser();
    void LoadNextList(const ChatMessage* first);
    void UpdateUI(bool sortUser);
    void DeleteSelectedUser(ErrorNext next);
    // False when the conversation holds an equal message already.
    bool AddMessage(const std::string& remoteUid, const ChatMessage& message);
    void SetMessages(const std::string& uid, Next next);
    void GetAllLatestMessages(Next next);
    void sortUsers();
    void EnsureUserInCache(const std::string& uid, UserNext next);
    void EnsureUserInDB(const std::string& uid, UserNext next);
    void GetUserProfiles(const std::vector<std::string>& uids, UsersNext next);
    void UpdateUserCache(const UserPtr& user);
    void RefreshUserInfo();

    // The system conversation.
    void UpdateSystemUser();
    static ChatMessage ParseSysMail(const proto::SysMail& mail);
    void InsertFaqMessage(const std::string& groupName, const std::string& question);

    // Sending and receiving.
    bool Sending();
    void SetSending(bool value);
    void SendMessage(const std::string& content);
    bool SendGift(const std::string& receiver);
    void OnReceiveACK(const std::string& receiverUid, std::int64_t id, std::int64_t ts,
                      const std::string& type, const std::string& content) override;
    void OnReceiveMessage(const proto::SCChatToUser& msg) override;
    void ReceiveNewMessages(const proto::SCChatNewMessages& msgs) override;
    void SendACK(std::int64_t id);
    void SetGiftMessageClaimed(const std::string& uid, std::int64_t id, bool claimed);

    // A look-up that found no profile controller; run by the next InitUsers.
    bool RefreshPending() const { return refreshPending_; }

private:
    using ProfilesNext = std::function<void(const std::optional<UserList>& users)>;

    ChatController() = default;

    // Compares the signed-in player and the run with the state's own; resets what no longer belongs.
    void Check();
    void ClearAccount();
    void DropRun();
    // Whether an answer still belongs to the current state (checked against the player and the run first).
    bool Live(std::uint64_t epoch) {
        Check();
        return epoch == epoch_;
    }
    int ScrollCapacity() const;
    void FetchProfiles(const std::vector<std::string>& uids, ProfilesNext next);
    void RefreshThen(Next done);
    void EndSync(std::uint64_t epoch);
    void ReadUsers(Next next);
    // A partner's profile as a new user; null when there is none.
    void FetchNewUser(const std::string& uid, UserNext then);
    // Stores a new partner, caches it and hands it to those waiting on `uid`.
    void StoreInDB(const std::string& uid, const UserPtr& user);
    // Hands the partner to everything waiting on its fetch-and-store, unless that failed (they are dropped, as
    // their messages are stored and come back with the next read).
    void EndStoring(const std::string& uid, const UserPtr& user, bool stored);
    void RemoveUser(const std::string& remoteUid);
    void RaiseUnread(const std::string& sender);
    void SetSystemMessages();
    // `send`: the send the acknowledgement answers, or 0 for the late answer of one that timed out.
    void OnPmAck(const std::string& receiver, std::int64_t id, std::int64_t ts, const std::string& content,
                 std::uint64_t send);
    void OnGiftAck(const std::string& receiver, std::uint64_t send);
    // Ends `send` if it is still the one in flight.
    void EndSend(std::uint64_t send);

    UserList users_;
    std::unordered_map<std::string, UserPtr> userMap_;
    std::unordered_map<std::string, MessageList> messages_;
    std::string selectedUid_;
    bool userInited_ = false;
    bool loadingNext_ = false;
    bool sending_ = false;
    std::string sendingTo_;
    orn::CoroutineMgr::TimeoutHandle sendingTimer_;
    std::uint64_t sendSeq_ = 0;
    std::string timedOutTo_; // the receiver of the last send that timed out: its late answer is still taken
    bool refreshPending_ = false;
    // Log-in batches still being stored, named and refreshed; listings wait for them.
    int syncing_ = 0;
    std::vector<Next> afterSync_;
    // New partners being fetched and stored, with what waits on each.
    std::unordered_map<std::string, std::vector<UserNext>> storing_;
    eng::Weak<IChatView> view_;

    std::string ownerUid_;
    eng::Weak<const UserModel> run_;
    std::uint64_t epoch_ = 0;
};

} // namespace skarn
