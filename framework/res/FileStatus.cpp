/*
 * Merges the text indexes of cached, packaged and server files into one table that tells where
 * each resource is read from. Merge splits an index into lines, ParseLine checks them, and the
 * line's checksum is weighed against the entry earlier indexes left, so loading must run cache,
 * package, server. An entry's checksum describes the cached copy; package and server checksums sit
 * in side tables until CacheFile copies one over. Lookups, updates and merges lock one
 * non-recursive mutex, so none may call another while holding it.
 */
#include "framework/res/FileStatus.h"

#include <charconv>

#include "framework/core/Logger.h"
#include "framework/res/ResFiles.h"

namespace orn {

namespace {

std::string_view Trim(std::string_view s) {
    const char* ws = " \t\r\n\v\f";
    auto b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    auto e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// Folds ASCII capitals without using the locale; "TRUE" passes, while "1" or "yes" count as false.
bool IEqualsTrue(std::string_view s) {
    if (s.size() != 4) return false;
    const char* t = "true";
    for (std::size_t i = 0; i < 4; ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != t[i]) return false;
    }
    return true;
}

struct Line {
    std::string_view name, checksum;
    std::int32_t length = 0;
    bool compressed = false;
};

enum class LineKind { Skip, Bad, Ok };

// `needFlag`: the package and server indexes need the compressed field, the cache index does not.
LineKind ParseLine(std::string_view raw, bool needFlag, Line& out) {
    // A line needs exactly one colon with text on both sides; others are skipped without a
    // warning. "a.txt: 9f | 120 | true" gives name a.txt, checksum 9f, length 120 and flag true.
    auto colon = raw.find(':');
    if (colon == std::string_view::npos || raw.find(':', colon + 1) != std::string_view::npos)
        return LineKind::Skip;
    out.name = Trim(raw.substr(0, colon));
    std::string_view right = Trim(raw.substr(colon + 1));
    if (out.name.empty() || right.empty()) return LineKind::Skip;
    std::string_view fields[3];
    std::size_t count = 0;
    // Counts every field but stores three, so extra ones are ignored: "9f|120" gives count 2,
    // enough for the cache index but Bad for the others.
    for (std::size_t start = 0;;) {
        auto bar = right.find('|', start);
        if (count < 3) fields[count] = right.substr(start, bar == std::string_view::npos ? bar : bar - start);
        ++count;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (count < (needFlag ? 3u : 2u)) return LineKind::Bad;
    out.checksum = Trim(fields[0]);
    std::string_view len = Trim(fields[1]);
    auto [p, ec] = std::from_chars(len.data(), len.data() + len.size(), out.length);
    // The end-pointer test rejects "12k", where parsing stops after 12; a value too large for 32
    // bits is caught through ec.
    if (len.empty() || ec != std::errc() || p != len.data() + len.size()) return LineKind::Bad;
    out.compressed = count >= 3 && IEqualsTrue(Trim(fields[2]));
    if (!IsSafeResName(out.name)) return LineKind::Bad;
    return LineKind::Ok;
}

} // namespace

bool FileStatusMgr::IsFileExists(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    return fsDic.contains(name);
}

// Returns a copy, since a pointer into the table may only be used under the lock. An unknown name
// gives an empty string; IsFileExists tells absence apart.
std::string FileStatusMgr::FileStorage(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const FileStatus* s = fsDic.try_get(name);
    return s ? s->storage : std::string();
}

std::int32_t FileStatusMgr::FileLength(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const FileStatus* s = fsDic.try_get(name);
    return s ? s->length : 0;
}

bool FileStatusMgr::FileCompressed(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const FileStatus* s = fsDic.try_get(name);
    return s ? s->compressed : false;
}

std::string FileStatusMgr::FileChecksum(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const FileStatus* s = fsDic.try_get(name);
    return s ? s->checksum : std::string();
}

bool FileStatusMgr::Is(std::string_view name, std::string_view storage) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const FileStatus* s = fsDic.try_get(name);
    return s != nullptr && s->storage == storage;
}

// Copies the whole entry under one lock; separate getter calls could straddle a merge and mix old
// and new fields.
FileStatus FileStatusMgr::GetFileStatus(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const FileStatus* s = fsDic.try_get(name);
    return s ? *s : FileStatus{};
}

void FileStatusMgr::SetFileStatus(const std::string& name, const FileStatus& status) {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    fsDic.insert_or_assign(name, status);
}

std::string FileStatusMgr::StreamChecksum(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const std::string* s = streamMD5.try_get(name);
    return s ? *s : std::string();
}

std::string FileStatusMgr::ServerChecksum(std::string_view name) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    const std::string* s = serverMD5.try_get(name);
    return s ? *s : std::string();
}

// Records that a file now lies in the cache: the checksum comes from the index that its storage
// names, and unknown names are ignored.
void FileStatusMgr::CacheFile(std::string_view name) {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    FileStatus* s = fsDic.try_get(name);
    if (s == nullptr) return;
    const std::string* src = nullptr;
    if (s->storage == STREAM) {
        src = streamMD5.try_get(name);
    } else if (s->storage == SERVER) {
        src = serverMD5.try_get(name);
    } else {
        Logger::LogError("illeagal source storage to save:{0},{1}", name, s->storage);
        return;
    }
    // src was chosen by the old storage, so storage changes last. An empty checksum counts as no
    // match in later merges.
    s->checksum = src ? *src : std::string();
    s->storage = std::string(CACHE);
}

void FileStatusMgr::LoadFromCache(std::string_view text) { Merge(text, Source::Cache); }
void FileStatusMgr::LoadFromStream(std::string_view text) { Merge(text, Source::Stream); }
void FileStatusMgr::LoadFromServer(std::string_view text) { Merge(text, Source::Server); }

void FileStatusMgr::Merge(std::string_view text, Source src) {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    std::size_t lineNo = 0;
    // A start of size + 1 ends the loop: "a\nb" gives starts 0, 2 and 4. Text ending in a newline
    // yields one last empty line, which ParseLine skips.
    for (std::size_t start = 0; start <= text.size();) {
        auto nl = text.find('\n', start);
        std::string_view raw = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        start = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        Line ln;
        LineKind kind = ParseLine(raw, src != Source::Cache, ln);
        if (kind == LineKind::Skip) continue;
        if (kind == LineKind::Bad) {
            Logger::LogWarning("bad index line: {0}", lineNo);
            continue;
        }
        FileStatus* e = fsDic.try_get(ln.name);
        switch (src) {
        case Source::Cache:
            fsDic.insert_or_assign(std::string(ln.name),
                                   FileStatus{std::string(ln.name), std::string(CACHE), std::string(ln.checksum),
                                              ln.length, false});
            break;
        case Source::Stream: {
            if (e != nullptr) {
                // e->checksum is left alone because the server pass needs it: with cache A1,
                // package B2 and server A1, storage goes from "cache" to "stream" and back to
                // "cache".
                if (e->checksum.empty() || e->checksum != ln.checksum) {
                    e->storage = std::string(STREAM);
                    e->length = ln.length;
                    e->compressed = ln.compressed;
                }
            } else {
                // The checksum stays empty since no cached copy is known yet; CacheFile fills it
                // in.
                fsDic.insert_or_assign(std::string(ln.name), FileStatus{std::string(ln.name), std::string(STREAM),
                                                                        {}, ln.length, ln.compressed});
            }
            auto [it, added] = streamMD5.try_emplace(std::string(ln.name), std::string(ln.checksum));
            if (!added) {
                Logger::LogError("duplicate key:{0}", ln.name);
                it->second = std::string(ln.checksum);
            }
            break;
        }
        case Source::Server: {
            if (e != nullptr) {
                // The cached copy wins when it matches the server, even if the package pass had
                // marked the entry "stream".
                if (!e->checksum.empty() && e->checksum == ln.checksum) {
                    e->storage = std::string(CACHE);
                    e->compressed = false;
                } else if (e->storage == STREAM) {
                    const std::string* pk = streamMD5.try_get(ln.name);
                    // The packaged file is kept when its checksum equals the server's; otherwise
                    // the entry switches to the server's file.
                    if (!(pk != nullptr && *pk == ln.checksum)) {
                        e->storage = std::string(SERVER);
                        e->length = ln.length;
                        e->compressed = ln.compressed;
                    }
                } else {
                    e->storage = std::string(SERVER);
                    e->length = ln.length;
                    e->compressed = ln.compressed;
                }
            } else {
                fsDic.insert_or_assign(std::string(ln.name), FileStatus{std::string(ln.name), std::string(SERVER),
                                                                        {}, ln.length, ln.compressed});
            }
            auto [it, added] = serverMD5.try_emplace(std::string(ln.name), std::string(ln.checksum));
            if (!added) {
                Logger::LogWarning("duplicate key:{0}", ln.name);
                it->second = std::string(ln.checksum);
            }
            break;
        }
        }
    }
}

// Returns copies, so the result stays valid after the lock is released but does not follow later
// changes.
std::vector<FileStatus> FileStatusMgr::List(std::string_view storage) const {
    std::lock_guard<std::mutex> lk(fsSyncRoot);
    std::vector<FileStatus> out;
    for (const auto& [name, s] : fsDic)
        if (s.storage == storage) out.push_back(s);
    return out;
}

// Writes lines that ParseLine can read back: a.txt, 9f, 120 and no compression give
// "a.txt:9f|120|false". Entries are not filtered, so the caller chooses them.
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
