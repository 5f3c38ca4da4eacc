// What the database rows share: pumping the worker until its answers arrive, and turning off the commit's
// flush to disk on both sides of a pair.
#pragma once

#include "framework/res/db/DB.h"
#include "framework/res/db/SqliteDatabase.h"

namespace orn_bench {

// Frames until `answered` reaches `expected`, then one more so the last callbacks' frees run.
inline void Pump(orn::DB& db, const int& answered, int expected) {
    while (answered < expected) {
        db.Update();
        db.WaitForWorker();
    }
    db.Update();
}

// Both connections leave out the commit's flush to disk: its time is the disk's, drawn anew for every commit
// and shared by neither side of a pair, so it decided the ratio in place of the two paths' own costs.
// False when either connection still flushes.
inline bool NoFlush(orn::DB& db, orn::SqliteDatabase& direct) {
    const auto unflushed = [](const orn::DataTable& t) {
        return t.RowCount() == 1 && t.Rows()[0].GetInt("synchronous") == 0;
    };
    direct.ExecuteScript("PRAGMA synchronous=OFF");
    int done = 0;
    db.ExecScript2("PRAGMA synchronous=OFF", [&](const orn::SqliteException*, bool) { ++done; });
    Pump(db, done, 1);
    bool dbUnflushed = false;
    db.Read2("PRAGMA synchronous", [&](const orn::SqliteException*, const orn::DataTable& t) {
        dbUnflushed = unflushed(t);
        ++done;
    });
    Pump(db, done, 2);
    return dbUnflushed && unflushed(direct.ExecuteQuery("PRAGMA synchronous"));
}

} // namespace orn_bench
