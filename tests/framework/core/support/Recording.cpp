/*
 * Holds the journal search and the factory methods that also store their arguments on the double,
 * so a test can check what was passed in.
 */
#include "tests/framework/core/support/Recording.h"

namespace orn::testing {

// Compares whole entries and keeps the match: with A, B, C, asking for B gives B, C. An unmatched
// string returns the full journal.
std::vector<std::string> Journal::Since(const std::string& first) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i] == first) return {entries.begin() + static_cast<std::ptrdiff_t>(i), entries.end()};
    }
    return entries;
}

RecDB::RecDB(Journal& j, std::string db, std::string src) : dbPath(std::move(db)), srcPath(std::move(src)), j_(j) {
    j_.Add("DB.new");
}

RecCache::RecCache(Journal& j, IDownloadSlot& d) : dl(&d), j_(j) { j_.Add("CacheAssetMgr.new"); }

std::unique_ptr<IDBSlot> RecordingFactory::MakeDB(const std::string& dbPath, const std::string& srcDbPath) {
    // Runs before the double exists, so "DB.new" is not in the journal yet.
    if (onMakeDB) onMakeDB();
    return std::make_unique<RecDB>(j_, dbPath, srcDbPath);
}

std::unique_ptr<IResSlot> RecordingFactory::MakeResMgr(IDownloadSlot& dl) {
    auto m = std::make_unique<RecManager>(j_, "ResMgr");
    m->dl = &dl;
    return m;
}

std::unique_ptr<IManagerSlot> RecordingFactory::MakeEnetMgr(bool enable) {
    auto m = std::make_unique<RecManager>(j_, "EnetMgr");
    m->flag = enable;
    return m;
}

std::unique_ptr<IScriptSlot> RecordingFactory::MakeLuaMgr(bool enable) {
    auto m = std::make_unique<RecScriptMgr>(j_, "LuaMgr");
    m->flag = enable;
    return m;
}

} // namespace orn::testing
