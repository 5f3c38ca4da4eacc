#include "platform/engine/app/Prefs.h"

#include "platform/engine/app/SyncedFile.h"

#include "platform/engine/host/HostImpl.h"
#include "platform/engine/text/Hex.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace eng {

namespace {
using ojson = nlohmann::ordered_json;

Prefs& Store() { return *CurrentImpl().prefs; }

// JSON has no NaN or infinity; they are kept as these strings.
ojson FloatToJson(float f)
{
    if (std::isnan(f))
        return "NaN";
    if (std::isinf(f))
        return f > 0 ? "Infinity" : "-Infinity";
    return static_cast<double>(f);
}

bool FloatFromJson(const ojson& v, float& out)
{
    if (v.is_number()) {
        const double d = v.get<double>();
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            return false;
        out = static_cast<float>(d);
        return true;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s == "NaN")
            out = std::numeric_limits<float>::quiet_NaN();
        else if (s == "Infinity")
            out = std::numeric_limits<float>::infinity();
        else if (s == "-Infinity")
            out = -std::numeric_limits<float>::infinity();
        else
            return false;
        return true;
    }
    return false;
}

// An entry's fixed share of PREFS_MAX_FILE_BYTES, beside its key and string.
constexpr std::size_t ENTRY_COST = 32;

std::size_t Cost(std::string_view key, std::string_view s) {
    return ENTRY_COST + key.size() + s.size();
}

// What the JSON writer accepts unchanged: shortest forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        const unsigned c = *p;
        std::size_t n;
        unsigned lo = 0x80, hi = 0xBF;
        if (c < 0x80) {
            ++p;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            lo = c == 0xE0 ? 0xA0 : 0x80;
            hi = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            lo = c == 0xF0 ? 0x90 : 0x80;
            hi = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end - p) <= n || p[1] < lo || p[1] > hi) return false;
        for (std::size_t k = 2; k <= n; ++k)
            if (p[k] < 0x80 || p[k] > 0xBF) return false;
        p += n + 1;
    }
    return true;
}

bool FromHex(std::string_view hex, std::string& out) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0) return false;
    out.clear();
    for (std::size_t k = 0; k < hex.size(); k += 2) {
        const int a = nibble(hex[k]), b = nibble(hex[k + 1]);
        if (a < 0 || b < 0) return false;
        out += static_cast<char>((a << 4) | b);
    }
    return true;
}

// Keys starting with NUL are escaped too, so an escaped name never meets a plain one.
bool KeyNeedsHex(std::string_view key) {
    return (!key.empty() && key.front() == '\0') || !IsUtf8(key);
}

// A key for a warning line: never the raw bytes, never long.
std::string Shown(std::string_view key) {
    return key.size() <= 64 && IsUtf8(key) ? std::string(key) : "(" + std::to_string(key.size()) + " bytes)";
}

bool Int32FromJson(const ojson& v, std::int32_t& out) {
    // Unsigned numbers above int64 are is_number_integer too, but get<int64> wraps them.
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
            return false;
    } else if (!v.is_number_integer()) {
        return false;
    }
    const auto i = v.get<std::int64_t>();
    if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
        return false;
    out = static_cast<std::int32_t>(i);
    return true;
}

// One entry's fields as read; false when it cannot be read (the caller skips it).
bool DecodeEntry(const std::string& name, const ojson& fields, Prefs::Entry& e, std::string& why) {
    e = Prefs::Entry{name, Prefs::Type::Int, 0, 0, {}};
    if (fields.contains("k") &&
        (!fields["k"].is_string() || !FromHex(fields["k"].get_ref<const std::string&>(), e.key))) {
        why = "unreadable";
        return false;
    }
    if (!fields.contains("t") || !fields["t"].is_string()) {
        why = "unreadable";
        return false;
    }
    const std::string& t = fields["t"].get_ref<const std::string&>();
    const bool hasV = fields.contains("v");
    if (t == "i") {
        if (!hasV || !Int32FromJson(fields["v"], e.i)) {
            why = "unreadable";
            return false;
        }
    } else if (t == "f") {
        e.type = Prefs::Type::Float;
        if (!hasV || !FloatFromJson(fields["v"], e.f)) {
            why = "unreadable";
            return false;
        }
    } else if (t == "s") {
        e.type = Prefs::Type::String;
        if (fields.contains("x")) {
            if (!fields["x"].is_string() || !FromHex(fields["x"].get_ref<const std::string&>(), e.s)) {
                why = "unreadable";
                return false;
            }
        } else if (hasV && fields["v"].is_string()) {
            e.s = fields["v"].get<std::string>();
        } else {
            why = "unreadable";
            return false;
        }
    } else {
        why = "of unknown type";
        return false;
    }
    return true;
}

// Reads the top object entry by entry, so damage costs the entries it touches only. Past the first damage
// it reads quietly: a resync may start inside an entry, whose fields then look like unreadable entries.
class EntryReader {
public:
    using number_integer_t = ojson::number_integer_t;
    using number_unsigned_t = ojson::number_unsigned_t;
    using number_float_t = ojson::number_float_t;
    using string_t = ojson::string_t;
    using binary_t = ojson::binary_t;

    explicit EntryReader(void (*warn)(std::string_view)) : warn_(warn) {}

    std::vector<Prefs::Entry> entries;
    // Where the last parse stopped on damage, relative to its start (npos: it read to the end).
    std::size_t stoppedAt = std::string_view::npos;
    bool skipped = false;

    // A fresh top level for the next stretch of text.
    void Restart(bool quiet) {
        quiet_ = quiet;
        depth_ = 0;
        bad_ = false;
        stoppedAt = std::string_view::npos;
    }

    bool null() { return Scalar(nullptr); }
    bool boolean(bool v) { return Scalar(v); }
    bool number_integer(number_integer_t v) { return Scalar(v); }
    bool number_unsigned(number_unsigned_t v) { return Scalar(v); }
    bool number_float(number_float_t v, const string_t&) { return Scalar(v); }
    bool string(string_t& v) { return Scalar(std::move(v)); }
    bool binary(binary_t&) { return Scalar(nullptr); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(string_t& k) {
        if (depth_ == 1)
            name_ = k;
        else if (depth_ == 2)
            field_ = k;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        // The parser counts the offending byte itself: one past its index.
        stoppedAt = position > 0 ? position - 1 : 0;
        return false;
    }

private:
    template <typename V> bool Scalar(V&& v) {
        if (depth_ == 0) return NotAnObject();
        if (depth_ == 1) {
            Skip("unreadable");
        } else if (depth_ == 2) {
            fields_[field_] = std::forward<V>(v);
        }
        return true; // deeper: inside a bad entry
    }
    bool Open(bool object) {
        if (depth_ == 0 && !object) return NotAnObject();
        if (depth_ == 1) {
            fields_ = ojson::object();
            bad_ = !object;
        } else if (depth_ >= 2) {
            bad_ = true;
        }
        ++depth_;
        return true;
    }
    bool Close() {
        if (--depth_ != 1) return true;
        if (bad_) {
            Skip("unreadable");
            return true;
        }
        Prefs::Entry e;
        std::string why;
        if (!DecodeEntry(name_, fields_, e, why))
            Skip(why);
        else
            entries.push_back(std::move(e));
        return true;
    }
    void Skip(const std::string& why) {
        skipped = true;
        if (!quiet_) warn_("prefs entry " + why + " skipped: " + Shown(name_));
    }
    bool NotAnObject() {
        stoppedAt = 0;
        return false;
    }

    void (*warn_)(std::string_view);
    bool quiet_ = false;
    int depth_ = 0;
    bool bad_ = false;
    std::string name_, field_;
    ojson fields_;
};

// The entries of `text` and where it is first damaged (npos: nowhere). Past damage the reading resumes at
// each later `,"`, which outside a string only starts a member (a quote inside a string is escaped), so the
// entries after the damage are kept as well.
std::vector<Prefs::Entry> ReadEntries(std::string_view text, void (*warn)(std::string_view),
                                      std::size_t& damageAt, bool& skipped) {
    EntryReader reader(warn);
    std::string buf(text);
    damageAt = std::string_view::npos;
    std::size_t from = 0;
    for (;;) {
        reader.Restart(damageAt != std::string_view::npos);
        ojson::sax_parse(buf.begin() + static_cast<std::ptrdiff_t>(from), buf.end(), &reader);
        if (reader.stoppedAt == std::string_view::npos) break;
        const std::size_t at = from + reader.stoppedAt;
        if (damageAt == std::string_view::npos) damageAt = at;
        const std::size_t next = buf.find(",\"", std::max(at, from + 1));
        if (next == std::string::npos) break;
        // The comma stands in for the object's opening brace.
        buf[next] = '{';
        from = next;
    }
    skipped = reader.skipped;
    return std::move(reader.entries);
}

void HostWarn(std::string_view text) {
    if (Host* h = Host::CurrentOrNull()) h->log().Warning(text);
}
} // namespace

void Prefs::SetInt(std::string_view key, std::int32_t v) { Store().Set(key, Type::Int, v, 0, {}); }
std::int32_t Prefs::GetInt(std::string_view key, std::int32_t def)
{
    const Entry* e = Store().FindEntry(key);
    return e && e->type == Type::Int ? e->i : def;
}
void Prefs::SetFloat(std::string_view key, float v) { Store().Set(key, Type::Float, 0, v, {}); }
float Prefs::GetFloat(std::string_view key, float def)
{
    const Entry* e = Store().FindEntry(key);
    return e && e->type == Type::Float ? e->f : def;
}
void Prefs::SetString(std::string_view key, std::string_view v) { Store().Set(key, Type::String, 0, 0, v); }
std::string Prefs::GetString(std::string_view key, std::string_view def)
{
    const Entry* e = Store().FindEntry(key);
    return e && e->type == Type::String ? e->s : std::string(def);
}
bool Prefs::HasKey(std::string_view key) { return Store().FindEntry(key) != nullptr; }
void Prefs::DeleteKey(std::string_view key) { Store().Delete(key); }
void Prefs::DeleteAll() { Store().Clear(); }
void Prefs::Save() { Store().SaveToFile(); }

Prefs::Prefs(std::string filePath) : path_(std::move(filePath)) {}

bool Prefs::Set(std::string_view key, Type t, std::int32_t i, float f, std::string_view s) {
    return Put(key, t, i, f, s, &HostWarn);
}

bool Prefs::Put(std::string_view key, Type t, std::int32_t i, float f, std::string_view s,
                void (*warn)(std::string_view)) {
    if (t != Type::String) s = {};
    if (key.size() > PREFS_MAX_KEY_BYTES) {
        warn("prefs key over " + std::to_string(PREFS_MAX_KEY_BYTES) + " bytes refused: " + Shown(key));
        return false;
    }
    if (s.size() > PREFS_MAX_VALUE_BYTES) {
        warn("prefs value over " + std::to_string(PREFS_MAX_VALUE_BYTES) + " bytes refused: " + Shown(key));
        return false;
    }
    auto it = index_.find(std::string(key));
    const std::size_t old = it == index_.end() ? 0 : Cost(key, entries_[it->second].s);
    const std::size_t now = bytes_ - old + Cost(key, s);
    if (now > PREFS_MAX_FILE_BYTES && now > bytes_) {
        warn("prefs store full, value refused: " + Shown(key));
        return false;
    }
    Entry* e;
    if (it == index_.end()) {
        index_.emplace(std::string(key), entries_.size());
        entries_.push_back({std::string(key), t, 0, 0, {}});
        e = &entries_.back();
    } else {
        e = &entries_[it->second];
    }
    bytes_ = now;
    changed_ = true;
    e->type = t;
    e->i = i;
    e->f = f;
    e->s = s;
    return true;
}

const Prefs::Entry* Prefs::FindEntry(std::string_view key) const
{
    auto it = index_.find(std::string(key));
    return it == index_.end() ? nullptr : &entries_[it->second];
}

void Prefs::Delete(std::string_view key)
{
    auto it = index_.find(std::string(key));
    if (it == index_.end())
        return;
    bytes_ -= Cost(key, entries_[it->second].s);
    changed_ = true;
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        index_.emplace(entries_[i].key, i);
}

void Prefs::Clear()
{
    changed_ = changed_ || !entries_.empty();
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

bool Prefs::Parse(std::string_view text, void (*warn)(std::string_view))
{
    std::size_t damageAt = 0;
    const bool whole = ParseText(text, warn, damageAt);
    if (damageAt != std::string_view::npos)
        warn("prefs file is damaged at byte " + std::to_string(damageAt) + ", read " +
             std::to_string(entries_.size()) + " entries");
    return whole;
}

bool Prefs::ParseText(std::string_view text, void (*warn)(std::string_view), std::size_t& damageAt)
{
    Clear();
    bool skipped = false;
    std::vector<Entry> read = ReadEntries(text, warn, damageAt, skipped);
    bool whole = damageAt == std::string_view::npos && !skipped;
    for (auto& e : read)
        whole = Put(e.key, e.type, e.i, e.f, e.s, warn) && whole;
    return whole;
}

namespace {
// Keeps the file under the first free "<path>.damaged-<n>" (or finds it kept already): a hard link, so
// nothing is copied and the save's rename leaves it alone; a copy where links are not allowed. Empty on
// failure.
std::string KeepAside(const std::string& path) {
    namespace fs = std::filesystem;
    for (int n = 1; n <= 1000; ++n) {
        const std::string to = path + ".damaged-" + std::to_string(n);
        std::error_code ec;
        if (fs::exists(to, ec)) {
            if (fs::equivalent(path, to, ec)) return to;
            continue;
        }
        fs::create_hard_link(path, to, ec);
        if (ec) fs::copy_file(path, to, fs::copy_options::none, ec);
        return ec ? std::string() : to;
    }
    return {};
}
} // namespace

void Prefs::Load(void (*warn)(std::string_view))
{
    namespace fs = std::filesystem;
    Clear();
    unkept_ = false;
    changed_ = true; // until the file is read whole
    std::error_code ec;
    if (!fs::exists(path_, ec))
        return;
    const auto size = fs::file_size(path_, ec);
    if (ec) {
        warn("prefs file unreadable, starting empty");
        unkept_ = true;
        return;
    }
    // Past the cap the reader sees a cut file: what lies wholly before it is kept.
    const auto wanted = static_cast<size_t>(std::min<std::uintmax_t>(size, PREFS_MAX_READ_BYTES));
    if (size > PREFS_MAX_READ_BYTES)
        warn("prefs file too large, reading its first " + std::to_string(PREFS_MAX_READ_BYTES) + " bytes");
    std::ifstream in(path_, std::ios::binary);
    std::string text(wanted, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(wanted))) {
        warn("prefs file unreadable, starting empty");
        unkept_ = true;
        return;
    }
    std::size_t damageAt = 0;
    if (ParseText(text, warn, damageAt) && size <= PREFS_MAX_READ_BYTES) {
        changed_ = false; // the file holds the store as it is
        return;
    }
    // The next save would drop what was not read: the file as it is goes aside first.
    const std::string kept = KeepAside(path_);
    unkept_ = kept.empty();
    const std::string where = kept.empty() ? "could not be kept aside" : "kept as " + kept;
    if (damageAt != std::string_view::npos)
        warn("prefs file is damaged at byte " + std::to_string(damageAt) + ", " + where + "; read " +
             std::to_string(entries_.size()) + " entries");
    else
        warn("prefs file not read whole, " + where + "; read " + std::to_string(entries_.size()) + " entries");
}

std::string Prefs::Serialize() const
{
    ojson doc = ojson::object();
    for (const Entry& e : entries_) {
        ojson v = ojson::object();
        std::string name = e.key;
        if (KeyNeedsHex(e.key)) {
            name = std::string(1, '\0') + LowerHex(e.key);
            v["k"] = LowerHex(e.key);
        }
        switch (e.type) {
        case Type::Int:
            v["t"] = "i";
            v["v"] = e.i;
            break;
        case Type::Float:
            v["t"] = "f";
            v["v"] = FloatToJson(e.f);
            break;
        case Type::String:
            v["t"] = "s";
            if (IsUtf8(e.s))
                v["v"] = e.s;
            else
                v["x"] = LowerHex(e.s);
            break;
        }
        doc[name] = std::move(v);
    }
    // Everything is UTF-8 by now; the handler only keeps a save from throwing.
    return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Prefs::SaveToFile()
{
    auto fail = [](const std::string& why) {
        if (Host* h = Host::CurrentOrNull())
            h->log().Error("prefs save failed: " + why);
        return false;
    };
    // Never over the only copy of what the load could not read.
    if (unkept_) {
        std::error_code ec;
        if (std::filesystem::exists(path_, ec) && KeepAside(path_).empty())
            return fail("the unread file could not be kept aside: " + path_);
        unkept_ = false;
    }
    // An unchanged store is on disk already: no write, and no disk sync at every shutdown.
    std::error_code ec;
    if (!changed_ && std::filesystem::is_regular_file(path_, ec))
        return true;
    std::string error;
    if (!ReplaceFileSynced(path_, Serialize(), ".tmp", error))
        return fail(error);
    changed_ = false;
    return true;
}

} // namespace eng
