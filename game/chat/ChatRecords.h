#pragma once
// The chat store's records: a message and a conversation partner, their columns, encodings, statements and
// the small operations the chat screens use.
// - Store operations are asynchronous on the application's database; each answers once on the main thread
//   (none without a database). The owner of every row is the signed-in player (UserModel.Uid).
// - Stored values are outside input: a bad Base64 or JSON field reads as its default, the rest of the row
//   is read.
// - Text forms carry ids and lengths, never message text.
#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/res/db/DB.h"
#include "protocol/item_store.pb.h"

namespace proto {
class SCChatToUser;
}

namespace skarn {

class ChatMessage {
public:
    static constexpr const char* MSG_PM = "pm";
    static constexpr const char* MSG_GIFT = "gift";
    static constexpr const char* MSG_MAIL = "sysmail";
    static constexpr const char* MSG_FAQ_GROUPS = "faq_groups";
    static constexpr const char* MSG_FAQ_GROUP = "faq_group";
    static constexpr const char* MSG_FAQ_QA = "faq_qa";

    using Redeemers = std::vector<proto::Redeemer>;

    std::int64_t id = 0;
    std::string uid;
    std::string tmpID;
    std::string channelID;
    std::string sender;
    std::string receiver;
    std::string type;
    std::string content;
    std::int64_t ts = 0;
    std::optional<Redeemers> redeemers;
    bool claimed = false;
    std::int64_t expiredAt = 0;
    // The row's own key in the store, read with a page (0 for a message not read from one); never stored.
    std::int64_t rowKey = 0;
    // Display only, never stored.
    std::string pic;
    std::string picFrame;
    std::any refer;

    static ChatMessage Parse(const orn::DataRow& row);
    // receiver is the signed-in player; uid, tmpID and channelID stay empty.
    static ChatMessage Parse(const proto::SCChatToUser& msg);

    // "" for ts 0; "HH:mm" on the current local day; otherwise "y/M/d".
    std::string GetFormattedTs() const;
    static bool IsEqual(const ChatMessage* a, const ChatMessage* b);
    std::string ToString() const;

    static std::string encodeString(std::string_view text);
    static std::string decodeString(std::string_view stored);
    // The redeemer column's JSON text ("null" without a list), and back (none for null or bad JSON).
    static std::string RedeemersJson(const std::optional<Redeemers>& redeemers);
    static std::optional<Redeemers> ParseRedeemers(std::string_view json);

    static void Insert(const ChatMessage& message, orn::DB::WriteCallback callback = {});
    static void UpdateClaimedInfo(std::int64_t id, bool claimed, orn::DB::WriteCallback callback = {});
    static void Delete(std::int64_t id, orn::DB::WriteCallback callback = {});
    static void DeleteByChannelID(const std::string& channelID, orn::DB::WriteCallback callback = {});
    static void FindOne(std::int64_t id, orn::DB::ReadCallback callback);
    static void FindLatestOne(const std::string& channelID, const std::string& ownerUid,
                              orn::DB::ReadCallback callback);
    // Rows newest first by (ts, id, row key), at most twice `scrollCapacity`: the newest, or those whose key
    // is below `olderThan`'s (a message not read from the store, row key 0, has only rows of a lower (ts, id)
    // below it). An empty channel runs nothing and never answers.
    static void FindAll(const std::string& channelID, const ChatMessage* olderThan, int scrollCapacity,
                        orn::DB::ReadCallback callback);
};

class ChatUser {
public:
    static constexpr const char* TYPE_SYS = "sys";
    static constexpr const char* TYPE_PLAYER = "player";

    std::string uid;
    std::string remoteUid;
    std::string name;
    std::string pic;
    std::string picFrame;
    std::string flag;
    std::int64_t ts = 0;
    // Never stored.
    std::optional<ChatMessage> latestMsg;
    bool isNew = false;
    std::string type;

    static ChatUser Parse(const orn::DataRow& row);
    // The system user weighs most; others the later of their own ts and their latest message's.
    std::int64_t GetSortWeight() const;
    std::string ToString() const;

    static std::string encodeString(std::string_view text) { return ChatMessage::encodeString(text); }
    static std::string decodeString(std::string_view stored) { return ChatMessage::decodeString(stored); }

    // Sets user.ts to now first; a stored pair keeps its row (and its ts) and reports success.
    static void Insert(ChatUser& user, orn::DB::WriteCallback callback = {});
    // name, pic, picFrame and flag; ts is kept.
    static void Update(const ChatUser& user, orn::DB::WriteCallback callback = {});
    // Each in order; a failed row is logged. The callback gets the last row's answer.
    static void Update(const std::vector<ChatUser>& users, orn::DB::WriteCallback callback = {});
    static void Delete(const std::string& uid, const std::string& remoteUid, orn::DB::WriteCallback callback = {});
    // The signed-in player's partners, largest ts first.
    static void FindAll(orn::DB::ReadCallback callback);
};

} // namespace skarn
