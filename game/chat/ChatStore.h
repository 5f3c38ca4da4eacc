#pragma once
// The chat tables of the local database and every statement run on them, fixed at compile time: values are
// always bound, never spliced in. Every statement is limited to the signed-in owner's rows.
// - Message: one row per message and owner; (uid, id) is unique for server ids, so a re-delivered message
//   is a successful no-op instead of a failure that rolls back its whole worker turn.
// - User: one row per owner and partner; inserting a stored pair leaves the row as it is.
#include <string>

#include "framework/res/db/DbValue.h"

namespace orn {
class DB;
}

namespace skarn::chat_store {

inline constexpr orn::ConstSql kSchema{
    "CREATE TABLE IF NOT EXISTS Message(id INTEGER, uid TEXT, tmpID TEXT, channelID TEXT, sender TEXT, "
    "receiver TEXT, type TEXT, content TEXT, ts INTEGER, redeemers TEXT, claimed TEXT, expiredAt INTEGER);\n"
    "CREATE UNIQUE INDEX IF NOT EXISTS Message_owner_id ON Message(uid, id) WHERE id <> 0;\n"
    "DROP INDEX IF EXISTS Message_page;\n"
    "CREATE INDEX IF NOT EXISTS Message_page_ts ON Message(channelID, uid, ts, id);\n"
    "CREATE TABLE IF NOT EXISTS User(uid TEXT, remoteUid TEXT, name TEXT, pic TEXT, picFrame TEXT, flag TEXT, "
    "ts INTEGER, PRIMARY KEY(uid, remoteUid));\n"};

inline constexpr orn::ConstSql kInsertMessage{
    "INSERT OR IGNORE INTO Message(id, uid, tmpID, channelID, sender, receiver, type, content, ts, redeemers, "
    "claimed, expiredAt) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"};
// claimed, id, owner
inline constexpr orn::ConstSql kUpdateClaimed{"UPDATE Message SET claimed = ? WHERE id = ? AND uid = ?"};
// id, owner
inline constexpr orn::ConstSql kDeleteMessage{"DELETE FROM Message WHERE id = ? AND uid = ?"};
// channel, owner
inline constexpr orn::ConstSql kDeleteChannel{"DELETE FROM Message WHERE channelID = ? AND uid = ?"};
// id, owner
inline constexpr orn::ConstSql kFindMessage{"SELECT * FROM Message WHERE id = ? AND uid = ?"};
// channel, owner
inline constexpr orn::ConstSql kFindLatestMessage{
    "SELECT * FROM Message WHERE channelID = ? AND uid = ? ORDER BY ts DESC LIMIT 1"};
// The page queries, newest first by (ts, id, rowid) as one key, unique even for messages without a server id
// (all id 0) in one second; each row carries its rowid as rowKey. Channel, owner, limit; and below a key:
// channel, owner, ts, id, rowKey, limit.
inline constexpr orn::ConstSql kPage{
    "SELECT rowid AS rowKey, * FROM Message WHERE channelID = ? AND uid = ? "
    "ORDER BY ts DESC, id DESC, rowid DESC LIMIT ?"};
inline constexpr orn::ConstSql kPageBelow{
    "SELECT rowid AS rowKey, * FROM Message WHERE channelID = ? AND uid = ? AND (ts, id, rowid) < (?, ?, ?) "
    "ORDER BY ts DESC, id DESC, rowid DESC LIMIT ?"};

inline constexpr orn::ConstSql kInsertUser{
    "INSERT OR IGNORE INTO User(uid, remoteUid, name, pic, picFrame, flag, ts) VALUES(?, ?, ?, ?, ?, ?, ?)"};
// name, pic, picFrame, flag, owner, partner
inline constexpr orn::ConstSql kUpdateUser{
    "UPDATE User SET name = ?, pic = ?, picFrame = ?, flag = ? WHERE uid = ? AND remoteUid = ?"};
// owner, partner
inline constexpr orn::ConstSql kDeleteUser{"DELETE FROM User WHERE uid = ? AND remoteUid = ?"};
// owner
inline constexpr orn::ConstSql kFindUsers{"SELECT * FROM User WHERE uid = ? ORDER BY ts DESC"};

// The application's database, or null (logged) without one.
orn::DB* Db();
// The signed-in player's uid ("" before the log-in).
std::string OwnerUid();

} // namespace skarn::chat_store
