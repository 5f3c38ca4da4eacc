-- Tables of the packaged orn.db. Each owner also runs its own CREATE TABLE IF NOT EXISTS at start, because an
-- existing user database is never replaced by a newer package copy. Append new tables below.

-- Server metadata blobs cached by name.
CREATE TABLE IF NOT EXISTS METADATA(name TEXT PRIMARY KEY, hash TEXT, ts INTEGER, data BLOB);

-- The chat store: messages per owner (server ids unique per owner) and conversation partners.
CREATE TABLE IF NOT EXISTS Message(id INTEGER, uid TEXT, tmpID TEXT, channelID TEXT, sender TEXT, receiver TEXT, type TEXT, content TEXT, ts INTEGER, redeemers TEXT, claimed TEXT, expiredAt INTEGER);
CREATE UNIQUE INDEX IF NOT EXISTS Message_owner_id ON Message(uid, id) WHERE id <> 0;
CREATE INDEX IF NOT EXISTS Message_page_ts ON Message(channelID, uid, ts, id);
CREATE TABLE IF NOT EXISTS User(uid TEXT, remoteUid TEXT, name TEXT, pic TEXT, picFrame TEXT, flag TEXT, ts INTEGER, PRIMARY KEY(uid, remoteUid));
