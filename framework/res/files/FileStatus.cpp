/*
 * Turns index text into table records and answers lookups from them. ParseLine splits each line,
 * then Merge finds or creates the record and applies the rule of that source to decide whether the
 * line replaces the current entry. The rules compare with what earlier merges left, so the result
 * depends on loading cache, then package, then server. Index checksums stay beside the entry, and
 * CacheFile later picks the one for the place the file came from. Record's methods take no lock
 * and rely on the caller holding it.
 */
#include "framework/res/files/FileStatus.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "framework/res/files/ResFiles.h"

namespace orn {

namespace {

// The views point into the index text, so a Line is valid only while that text lives; Merge copies
// what it keeps.
struct Line {
    std::string_view name, checksum;
    std::int32_t length = 0;
    bool compressed = false;
};

// Skip passes over a line silently, while Bad makes Merge log its number.
enum class LineKind { Skip, Bad, Ok };

// `needFlag`: the package and server indexes need the compressed field, the cache index does not.
LineKind ParseLine(std::string_view raw, bool needFlag, Line& out) {
    // A line needs exactly one colon: "a.txt:ab12|40|true" splits into the name and three fields,
    // while blank lines and lines with two colons are skipped.
    auto colon = raw.find(':');
    if (colon == std::string_view::npos || raw.find(':', colon + 1) != std::string_view::npos)
        return LineKind::Skip;
    out.name = TrimSpace(raw.substr(0, colon));
    std::string_view right = TrimSpace(raw.substr(colon + 1));
    if (out.name.empty() || right.empty()) return LineKind::Skip;
    std::string_view fields[3];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        auto bar = right.find('|', start);
        // Extra fields are counted but not stored, which keeps the write inside the array:
        // "ab12|40|true|x" gives count 4 and loses the "x".
        if (count < 3) fields[count] = right.substr(start, bar == std::string_view::npos ? bar : bar - start);
        ++count;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (count < (needFlag ? 3u : 2u)) return LineKind::Bad;
    out.checksum = TrimSpace(fields[0]);
    std::string_view len = TrimSpace(fields[1]);
    auto [p, ec] = std::from_chars(len.data(), len.data() + len.size(), out.length);
    // The number must fill the whole field: "12x" stops at the "x" and is bad, as is a value too
    // large for 32 bits.
    if (len.empty() || ec != std::errc() || p != len.data() + len.size()) return LineKind::Bad;
    // A missing third field, or any text but "true" in either case, means not compressed.
    out.compressed = count >= 3 && EqualsIgnoreCase("true", TrimSpace(fields[2]));
    if (!IsSafeResName(out.name)) return LineKind::Bad;
    return LineKind::Ok;
}

} // namespace

// The view may point into this record's `other`, so callers copy or compare it before they release
// the lock.
std::string_view FileStatusMgr::Record::Storage() const {
    switch (where) {
    case Where::Cache:
        return CACHE;
    case Where::Stream:
        return STREAM;
    case Where::Server:
        return SERVER;
    case Where::Other:
        return other;
    case Where::None:
        break;
    }
    return {};
}

FileStatus FileStatusMgr::Record::ToStatus(const std::string& name) const {
    return FileStatus{name, std::string(Storage()), std::string(checksum.view()), length, compressed};
}

// Any record counts, whatever its storage; the disk is not looked at.
bool FileStatusMgr::IsFileExists(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    return fsDic.contains(name);
}

std::string FileStatusMgr::FileStorage(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const Record* r = fsDic.try_get(name);
    return r ? std::string(r->Storage()) : std::string();
}

// An unknown name gives 0, the same as a file of length 0.
std::int32_t FileStatusMgr::FileLength(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const Record* r = fsDic.try_get(name);
    return r ? r->length : 0;
}

bool FileStatusMgr::FileCompressed(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const Record* r = fsDic.try_get(name);
    return r ? r->compressed : false;
}

std::string FileStatusMgr::FileChecksum(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const Record* r = fsDic.try_get(name);
    return r ? std::string(r->checksum.view()) : std::string();
}

bool FileStatusMgr::Is(std::string_view name, std::string_view storage) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const Record* r = fsDic.try_get(name);
    return r != nullptr && r->Storage() == storage;
}

FileStatus FileStatusMgr::GetFileStatus(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    // Uses find because ToStatus also needs the stored key; an unknown name gives a default
    // FileStatus with an empty name.
    auto it = fsDic.find(name);
    return it != fsDic.end() ? it->second.ToStatus(it->first) : FileStatus{};
}

// Creates the record when the name is new. The package and server checksums and their flags are
// left as the indexes set them.
void FileStatusMgr::SetFileStatus(const std::string& name, const FileStatus& status) {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    Record& r = fsDic[name];
    r.other.clear();
    if (status.storage == CACHE) {
        r.where = Where::Cache;
    } else if (status.storage == STREAM) {
        r.where = Where::Stream;
    } else if (status.storage == SERVER) {
        r.where = Where::Server;
    } else {
        r.where = Where::Other;
        // Other storage text is kept word for word, so lookups return it and List can select by
        // it.
        r.other = status.storage;
    }
    r.checksum.assign(status.checksum);
    r.length = status.length;
    r.compressed = status.compressed;
}

std::string FileStatusMgr::StreamChecksum(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const Record* r = fsDic.try_get(name);
    // Filled by the package index alone, so SetFileStatus and CacheFile do not change the answer.
    return r && r->inStream ? std::string(r->streamMD5.view()) : std::string();
}

std::string FileStatusMgr::ServerChecksum(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const Record* r = fsDic.try_get(name);
    return r && r->inServer ? std::string(r->serverMD5.view()) : std::string();
}

// Marks a package or server file as now held in the cache. The source's checksum is copied while
// `where` still names that source: a server record with serverMD5 "cc" ends as a cache record with
// checksum "cc". Unknown names are ignored, and a record already in the cache is logged and left
// unchanged.
void FileStatusMgr::CacheFile(std::string_view name) {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    Record* r = fsDic.try_get(name);
    if (r == nullptr) return;
    if (r->where == Where::Stream) {
        r->checksum.assign(r->inStream ? r->streamMD5.view() : std::string_view());
    } else if (r->where == Where::Server) {
        r->checksum.assign(r->inServer ? r->serverMD5.view() : std::string_view());
    } else {
        Logger::LogError("illeagal source storage to save:{0},{1}", name, r->Storage());
        return;
    }
    r->where = Where::Cache;
    r->other.clear();
}

void FileStatusMgr::LoadFromCache(std::string_view text) {
    Merge(text, Source::Cache);
}
void FileStatusMgr::LoadFromStream(std::string_view text) {
    Merge(text, Source::Stream);
}
void FileStatusMgr::LoadFromServer(std::string_view text) {
    Merge(text, Source::Server);
}

void FileStatusMgr::Merge(std::string_view text, Source src) {
    // Held for the whole merge, so readers never see a half-merged table.
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    // Only a first index fills an empty table: later ones mostly name the same files, and reserving room for
    // all their lines would move every record (some 10 MB for 50,000) to add a few.
    if (fsDic.empty()) fsDic.reserve(1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    std::size_t lineNo = 0;
    std::size_t guess = 0; // indexes usually list names in the table's order: try the next record first
    // The last line sets start to size + 1, which ends the loop. Text ending in a newline gives
    // one more empty line, which ParseLine skips.
    for (std::size_t start = 0; start <= text.size();) {
        auto nl = text.find('\n', start);
        std::string_view raw =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        // Counts skipped lines too, so the number in the warning is the line's 1-based place in
        // the text.
        ++lineNo;
        Line ln;
        LineKind kind = ParseLine(raw, src != Source::Cache, ln);
        if (kind == LineKind::Skip) continue;
        if (kind == LineKind::Bad) {
            Logger::LogWarning("bad index line: {0}", lineNo);
            continue;
        }
        Record* r = nullptr;
        if (guess < fsDic.size() && fsDic.at_index(guess).first == ln.name) {
            r = &fsDic.at_index(guess).second;
            ++guess;
        } else if (auto pos = fsDic.index_of(ln.name); pos >= 0) {
            r = &fsDic.at_index(static_cast<std::size_t>(pos)).second;
            // Search resumes after the match: a name found at 7 makes the next line try record 8
            // before any hash lookup.
            guess = static_cast<std::size_t>(pos) + 1;
        }
        const bool existed = r != nullptr;
        if (!existed) {
            // Appending may move the records, so r is looked up afresh for each line and not kept
            // across lines.
            r = &fsDic.try_emplace(ln.name).first->second;
            guess = fsDic.size();
        }
        // Leaves the checksum alone: after a package or server line wins, the entry still holds
        // the cached copy's checksum, which the server merge compares with.
        auto take = [&](Where w) {
            r->where = w;
            r->other.clear();
            r->length = ln.length;
            r->compressed = ln.compressed;
        };
        switch (src) {
        case Source::Cache:
            take(Where::Cache);
            // Entries from the cache index count as uncompressed, even when the line says true.
            r->compressed = false;
            r->checksum.assign(ln.checksum);
            break;
        case Source::Stream:
            // An entry without checksum always differs from the package's.
            if (!existed || r->checksum.view().empty() || r->checksum.view() != ln.checksum)
                take(Where::Stream);
            if (r->inStream) Logger::LogError("duplicate key:{0}", ln.name);
            // Set even when the cached entry stays in place, so the server merge and
            // StreamChecksum know the package's version. On a duplicate line the later checksum
            // wins.
            r->inStream = true;
            r->streamMD5.assign(ln.checksum);
            break;
        case Source::Server:
            // With cache "aa" and package "bb", the package line has taken the entry. Server "aa"
            // then matches the kept checksum and returns it to the cache, server "bb" matches
            // streamMD5 and leaves it with the package, and server "cc" moves it to the server. An
            // empty kept checksum never counts as a cache match.
            if (!existed) {
                take(Where::Server);
            } else if (!r->checksum.view().empty() && r->checksum.view() == ln.checksum) {
                r->where = Where::Cache;
                r->other.clear();
                r->compressed = false;
            } else if (r->where != Where::Stream || !(r->inStream && r->streamMD5.view() == ln.checksum)) {
                take(Where::Server);
            }
            if (r->inServer) Logger::LogWarning("duplicate key:{0}", ln.name);
            r->inServer = true;
            r->serverMD5.assign(ln.checksum);
            break;
        }
    }
}

// Returns copies in table order, so the list stays valid after later changes to the table.
std::vector<FileStatus> FileStatusMgr::List(std::string_view storage) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    std::vector<FileStatus> out;
    for (const auto& [name, r] : fsDic)
        if (r.Storage() == storage) out.push_back(r.ToStatus(name));
    return out;
}

// Writes lines ParseLine can read back, such as "a.txt:ab12|40|false". Storage is not written, so
// the caller chooses which entries belong in the index. It works only on its argument and needs no
// lock.
std::string FileStatusMgr::FormatCacheIndex(const std::vector<FileStatus>& entries) {
    std::string out;
    for (const auto& e : entries) {
        out += e.name;
        out += ':';
        out += e.checksum;
        out += '|';
        out += std::to_string(e.length);
        out += e.compressed ? "|true\n" : "|false\n";
    }
    return out;
}

} // namespace orn
