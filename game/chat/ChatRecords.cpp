/*
 * Turns chat messages and partners into statement arguments, and store rows back into records. A
 * write Base64-encodes the free text and the redeemer JSON before binding them; a read passes raw
 * rows to the caller's callback, and the Parse functions rebuild records from such rows. Encoding
 * and decoding are pairs, so a column changed on one side must change on the other, and arguments
 * must stay in the order of their statement's placeholders. The message operations look the owner
 * up at the moment of the call unless the caller passes it in; nothing is kept between calls.
 */
#include "game/chat/ChatRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/app/App.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUnits.h"
#include "framework/core/math/CheckedNumbers.h"
#include "framework/core/serial/EncodingUtil.h"
#include "framework/core/time/SysTimeUtil.h"
#include "game/chat/ChatStore.h"
#include "game/data/ChatIds.h"
#include "game/social/user/UserModel.h"
#include "game/ui/SeamLookup.h"
#include "protocol/stream_push_chat.pb.h"

namespace skarn {

namespace chat_store {

// Null without an application, without a database, or when the database is not an orn::DB; each
// case is logged here, so a caller only has to test the pointer.
orn::DB* Db() {
    orn::App* app = orn::App::Instance();
    auto* db = app != nullptr ? dynamic_cast<orn::DB*>(app->GetDB()) : nullptr;
    if (db == nullptr) orn::Logger::LogError("no chat database");
    return db;
}

// Empty when there is no user model or its Uid is unset; an operation called then still goes out,
// with an empty owner bound.
std::string OwnerUid() {
    const UserModel* user = seams::FirstModel<UserModel>();
    return user != nullptr ? user->Uid.value_or(std::string()) : std::string();
}

} // namespace chat_store

namespace {

using namespace chat_store;

std::string Sql(orn::ConstSql sql) {
    return std::string(sql.Text());
}

// Without a database cb is dropped unrun, so work that must happen in any case cannot wait in it.
void Write(orn::ConstSql sql, orn::DB::WriteCallback cb, orn::DbArgs args) {
    if (orn::DB* db = Db()) db->Write2(Sql(sql), std::move(cb), std::move(args));
}

void Read(orn::ConstSql sql, orn::DB::ReadCallback cb, orn::DbArgs args) {
    if (orn::DB* db = Db()) db->Read2(Sql(sql), std::move(cb), std::move(args));
}

std::string Text(const orn::DataRow& row, std::string_view column) {
    const std::string* t = row.GetText(column);
    return t != nullptr ? *t : std::string();
}

std::int64_t Int(const orn::DataRow& row, std::string_view column) {
    return row.GetInt(column).value_or(0);
}

// "True"/"False" in any letter case, or a number (non-zero is true); anything else is false.
bool ParseClaimed(const orn::DbValue& v) {
    if (auto i = v.AsInt()) return *i != 0;
    const std::string* t = v.AsText();
    // The empty test also guards the front() call below.
    if (t == nullptr || t->empty()) return false;
    std::string lower(*t);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower == "true") return true;
    if (lower == "false") return false;
    // The text is judged by its digits and never converted, so a number of any length cannot
    // overflow. "-05" is true because of its 5 and "-00" is false; a lone "-" passes the digit
    // test over an empty range, but holds nothing besides '-' and '0' and so ends as false.
    const bool numeric = std::all_of(t->begin() + (t->front() == '-' ? 1 : 0), t->end(),
                                     [](unsigned char c) { return std::isdigit(c) != 0; });
    return numeric && t->find_first_not_of("-0") != std::string::npos;
}

std::int32_t JsonInt32(const nlohmann::json& v) {
    if (v.is_number_integer()) {
        // Unsigned values go first because is_number_integer() holds for them too: read as int64,
        // 18446744073709551615 would turn into -1 instead of the upper limit. Here 3000000000
        // becomes 2147483647.
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            return u > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())
                       ? std::numeric_limits<std::int32_t>::max()
                       : static_cast<std::int32_t>(u);
        }
        return std::clamp<std::int64_t>(v.get<std::int64_t>(), std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
    }
    if (v.is_number_float()) return orn::SaturateCast<std::int32_t>(v.get<double>());
    return 0;
}

std::string JsonText(const nlohmann::json& v) {
    return v.is_string() ? v.get<std::string>() : std::string();
}

// Seconds a calendar date can hold (year 9999): beyond them the tick arithmetic would overflow.
constexpr std::int64_t kMaxDateSeconds = 253402300799LL;
constexpr std::int64_t kMinDateSeconds = -62135596800LL;

} // namespace

std::string ChatMessage::encodeString(std::string_view text) {
    return text.empty() ? std::string() : orn::EncodingUtil::ToBase64String(text);
}

// A malformed value is logged by its length and returned as empty, so a caller cannot tell it from
// a field stored empty.
std::string ChatMessage::decodeString(std::string_view stored) {
    if (stored.empty()) return {};
    auto bytes = orn::EncodingUtil::FromBase64String(stored);
    if (!bytes) {
        orn::Logger::LogWarning("bad stored chat text: {0}", stored.size());
        return {};
    }
    return std::string(bytes->begin(), bytes->end());
}

// Fields at their default are left out and ParseRedeemers restores them by their absence: id "a"
// with quantity 5 gives [{"Id":"a","Quantity":5}]. No list gives "null" and an empty list "[]", so
// the two stay distinct when read back.
std::string ChatMessage::RedeemersJson(const std::optional<Redeemers>& redeemers) {
    if (!redeemers) return "null";
    nlohmann::json arr = nlohmann::json::array();
    for (const auto& r : *redeemers) {
        nlohmann::json o = nlohmann::json::object();
        if (!r.id().empty()) o["Id"] = r.id();
        if (!r.type().empty()) o["Type"] = r.type();
        if (r.quantity() != 0) o["Quantity"] = r.quantity();
        if (r.context() != 0) o["Context"] = r.context();
        arr.push_back(std::move(o));
    }
    // The replace handler swaps invalid UTF-8 for U+FFFD; with the default handler dump() would
    // throw on such an id or type.
    return arr.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<ChatMessage::Redeemers> ChatMessage::ParseRedeemers(std::string_view json) {
    // With exceptions off, bad JSON comes back as a discarded value. Inside a valid array, an
    // element that is no object is skipped and a field of the wrong type reads as empty or 0.
    const auto j = nlohmann::json::parse(json, nullptr, false);
    if (j.is_discarded() || !j.is_array()) return std::nullopt;
    Redeemers out;
    for (const auto& e : j) {
        if (!e.is_object()) continue;
        proto::Redeemer r;
        if (auto it = e.find("Id"); it != e.end()) r.set_id(JsonText(*it));
        if (auto it = e.find("Type"); it != e.end()) r.set_type(JsonText(*it));
        if (auto it = e.find("Quantity"); it != e.end()) r.set_quantity(JsonInt32(*it));
        if (auto it = e.find("Context"); it != e.end()) r.set_context(JsonInt32(*it));
        out.push_back(std::move(r));
    }
    return out;
}

ChatMessage ChatMessage::Parse(const orn::DataRow& row) {
    ChatMessage m;
    m.id = Int(row, "id");
    m.uid = Text(row, "uid");
    m.tmpID = Text(row, "tmpID");
    m.channelID = Text(row, "channelID");
    m.sender = Text(row, "sender");
    m.receiver = Text(row, "receiver");
    m.type = Text(row, "type");
    m.content = decodeString(Text(row, "content"));
    m.ts = Int(row, "ts");
    // A field with bad Base64 decodes to empty text, which is not JSON, so it also ends as no list
    // and the rest of the row is still read.
    if (const std::string stored = Text(row, "redeemers"); !stored.empty())
        m.redeemers = ParseRedeemers(decodeString(stored));
    m.claimed = ParseClaimed(row["claimed"]);
    m.expiredAt = Int(row, "expiredAt");
    m.rowKey = Int(row, "rowKey");
    return m;
}

ChatMessage ChatMessage::Parse(const proto::SCChatToUser& msg) {
    ChatMessage m;
    m.id = msg.id();
    m.type = msg.type();
    m.sender = msg.senderuid();
    m.receiver = OwnerUid();
    m.content = msg.content();
    m.ts = msg.ts();
    // The list is set even when there are no attachments, so such a message is stored with "[]"
    // and not "null".
    m.redeemers = Redeemers(msg.attachment().begin(), msg.attachment().end());
    m.expiredAt = msg.expiredat();
    m.claimed = msg.claimed();
    return m;
}

std::string ChatMessage::GetFormattedTs() const {
    // Times outside the calendar range also give an empty text, before they can reach ToLocalTime.
    if (ts == 0 || ts > kMaxDateSeconds || ts < kMinDateSeconds) return {};
    const eng::DateTime at = orn::SysTimeUtil::ToLocalTime(ts);
    const eng::DateTime now = orn::SysTimeUtil::ToLocalTime(orn::SysTimeUtil::GetCurrentTimestamp());
    char buf[32];
    // Compares local calendar days, not elapsed time: a message from 23:50 read at 00:10 already
    // shows its date, unpadded as in 2024/3/5.
    if (at.Year() == now.Year() && at.Month() == now.Month() && at.Day() == now.Day())
        std::snprintf(buf, sizeof buf, "%02d:%02d", at.Hour(), at.Minute());
    else
        std::snprintf(buf, sizeof buf, "%d/%d/%d", at.Year(), at.Month(), at.Day());
    return buf;
}

// One shared key is enough: the same non-zero id, or the same non-empty tmpID even if the ids
// differ. Id 0 and an empty tmpID match nothing, so two messages with neither key are unequal
// whatever their content; two null pointers are equal.
bool ChatMessage::IsEqual(const ChatMessage* a, const ChatMessage* b) {
    if (a == nullptr || b == nullptr) return a == b;
    if (a->id == b->id && a->id != 0) return true;
    return !a->tmpID.empty() && a->tmpID == b->tmpID;
}

std::string ChatMessage::ToString() const {
    return "[ChatMessage]" + std::to_string(id) + "|" + tmpID + "|len=" +
           std::to_string(orn::TextUnits::Utf16Length(content)) + "|" + std::to_string(ts);
}

// The owner and the channel are worked out here from the signed-in player, the sender and the
// receiver; m.uid and m.channelID are ignored, so a message parsed from the server can be passed
// as it is.
void ChatMessage::Insert(const ChatMessage& m, orn::DB::WriteCallback callback) {
    Write(kInsertMessage, std::move(callback),
          {m.id, OwnerUid(), m.tmpID, ChannelId(m.sender, m.receiver), m.sender, m.receiver, m.type,
           encodeString(m.content), m.ts, encodeString(RedeemersJson(m.redeemers)),
           m.claimed ? "True" : "False", m.expiredAt});
}

void ChatMessage::UpdateClaimedInfo(std::int64_t id, bool claimed, orn::DB::WriteCallback callback) {
    Write(kUpdateClaimed, std::move(callback), {claimed ? "True" : "False", id, OwnerUid()});
}

void ChatMessage::Delete(std::int64_t id, orn::DB::WriteCallback callback) {
    Write(kDeleteMessage, std::move(callback), {id, OwnerUid()});
}

void ChatMessage::DeleteByChannelID(const std::string& channelID, orn::DB::WriteCallback callback) {
    Write(kDeleteChannel, std::move(callback), {channelID, OwnerUid()});
}

void ChatMessage::FindOne(std::int64_t id, orn::DB::ReadCallback callback) {
    Read(kFindMessage, std::move(callback), {id, OwnerUid()});
}

// Unlike the other message operations this one takes the owner from the caller, so the query stays
// with that player even if another has signed in since.
void ChatMessage::FindLatestOne(const std::string& channelID, const std::string& ownerUid,
                                orn::DB::ReadCallback callback) {
    Read(kFindLatestMessage, std::move(callback), {channelID, ownerUid});
}

void ChatMessage::FindAll(const std::string& channelID, const ChatMessage* olderThan, int scrollCapacity,
                          orn::DB::ReadCallback callback) {
    if (channelID.empty()) return;
    // Capacity 10 gives 20 rows. A negative capacity is raised to 0 first, since SQLite takes a
    // negative LIMIT as no limit.
    const std::int64_t limit = orn::CheckedMul<std::int64_t>(std::max(scrollCapacity, 0), 2).value_or(0);
    orn::DbArgs args{channelID, OwnerUid()};
    if (olderThan != nullptr) {
        // The page position is the full sort key, in sort order. With ts alone, a page ending at
        // ts 100, id 7 could not be continued at ts 100, id 5 without skipping or repeating rows;
        // rowKey separates rows that share both.
        args.emplace_back(olderThan->ts);
        args.emplace_back(olderThan->id);
        args.emplace_back(olderThan->rowKey);
    }
    args.emplace_back(limit);
    Read(olderThan != nullptr ? kPageBelow : kPage, std::move(callback), std::move(args));
}

// Only the fields that Insert encodes are decoded; latestMsg, isNew and type keep their defaults.
ChatUser ChatUser::Parse(const orn::DataRow& row) {
    ChatUser u;
    u.uid = Text(row, "uid");
    u.remoteUid = Text(row, "remoteUid");
    u.name = decodeString(Text(row, "name"));
    u.pic = decodeString(Text(row, "pic"));
    u.picFrame = decodeString(Text(row, "picFrame"));
    u.flag = Text(row, "flag");
    u.ts = Int(row, "ts");
    return u;
}

// With ts 100, a latest message at 250 gives 250 and one at 80 gives 100.
std::int64_t ChatUser::GetSortWeight() const {
    if (remoteUid == kChatSystemUid) return std::numeric_limits<std::int64_t>::max();
    return latestMsg ? std::max(ts, latestMsg->ts) : ts;
}

std::string ChatUser::ToString() const {
    return "[ChatUser]" + uid + "|" + remoteUid + "|" + name + "|" + pic + "|" + flag + "|" + std::to_string(ts) +
           "|" + (isNew ? "True" : "False");
}

// The caller's object gets the new ts before the write answers and keeps it whatever the answer,
// so it can differ from the ts of a row already stored. The owner is user.uid, which the caller
// must have set.
void ChatUser::Insert(ChatUser& user, orn::DB::WriteCallback callback) {
    user.ts = orn::SysTimeUtil::GetCurrentTimestamp();
    Write(kInsertUser, std::move(callback),
          {user.uid, user.remoteUid, encodeString(user.name), encodeString(user.pic), encodeString(user.picFrame),
           user.flag, user.ts});
}

void ChatUser::Update(const ChatUser& user, orn::DB::WriteCallback callback) {
    Write(kUpdateUser, std::move(callback),
          {encodeString(user.name), encodeString(user.pic), encodeString(user.picFrame), user.flag, user.uid,
           user.remoteUid});
}

void ChatUser::Update(const std::vector<ChatUser>& users, orn::DB::WriteCallback callback) {
    for (std::size_t i = 0; i < users.size(); ++i) {
        const bool last = i + 1 == users.size();
        // The callback is moved out on the last pass only; earlier rows carry an empty one, hence
        // the test before the call. Of three users, a failure of the second is logged but not
        // passed on, and the third is still written. An empty list writes nothing and calls
        // nothing.
        Update(users[i], [cb = last ? std::move(callback) : orn::DB::WriteCallback{}](
                             const orn::SqliteException* e, bool ok) {
            if (e != nullptr) orn::Logger::LogError("{0}", e->what());
            if (cb) cb(e, ok);
        });
    }
}

void ChatUser::Delete(const std::string& uid, const std::string& remoteUid, orn::DB::WriteCallback callback) {
    Write(kDeleteUser, std::move(callback), {uid, remoteUid});
}

void ChatUser::FindAll(orn::DB::ReadCallback callback) {
    Read(kFindUsers, std::move(callback), {OwnerUid()});
}

} // namespace skarn
