-- Tables of the packaged orn.db. Each owner also runs its own CREATE TABLE IF NOT EXISTS at start, because an
-- existing user database is never replaced by a newer package copy. Append new tables below.

-- Server metadata blobs cached by name.
CREATE TABLE IF NOT EXISTS METADATA(name TEXT PRIMARY KEY, hash TEXT, ts INTEGER, data BLOB);
