#include "platform/engine/app/Prefs.h"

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

// Reads the top object entry by entry, so damage costs the entries it touches and those after it only.
class EntryReader {
public:
    using number_integer_t = ojson::number_integer_t;
    using number_unsigned_t = ojson::number_unsigned_t;
    using number_float_t = ojson::number_float_t;
    using string_t = ojson::string_t;
    using binary_t = ojson::binary_t;

    explicit EntryReader(void (*warn)(std::string_view)) : warn_(warn) {}

    std::vector<Prefs::Entry> entries;
    bool damaged = false;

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
        damaged = true;
        warn_("prefs file is corrupt at byte " + std::to_string(position) + ", kept the " +
              std::to_string(entries.size()) + " entries before it");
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
    void Skip(const std::string& why) { warn_("prefs entry " + why + " skipped: " + Shown(name_)); }
    bool NotAnObject() {
        damaged = true;
        warn_("prefs file is corrupt, starting empty");
        return false;
    }

    void (*warn_)(std::string_view);
    int depth_ = 0;
    bool bad_ = false;
    std::string name_, field_;
    ojson fields_;
};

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
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        index_.emplace(entries_[i].key, i);
}

void Prefs::Clear()
{
    entries_.clear();
    index_.clear();
    bytes_ = 0;
}

bool Prefs::Parse(std::string_view text, void (*warn)(std::string_view))
{
    Clear();
    EntryReader reader(warn);
    ojson::sax_parse(text.begin(), text.end(), &reader);
    bool whole = !reader.damaged;
    for (auto& e : reader.entries)
        whole = Put(e.key, e.type, e.i, e.f, e.s, warn) && whole;
    return whole;
}

void Prefs::Load(void (*warn)(std::string_view))
{
    namespace fs = std::filesystem;
    Clear();
    std::error_code ec;
    if (!fs::exists(path_, ec))
        return;
    const auto size = fs::file_size(path_, ec);
    if (ec) {
        warn("prefs file unreadable, starting empty");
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
        return;
    }
    Parse(text, warn);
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

bool Prefs::SaveToFile() const
{
    namespace fs = std::filesystem;
    const std::string text = Serialize();
    const std::string tmp = path_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
            if (Host* h = Host::CurrentOrNull())
                h->log().Error("prefs save failed: " + tmp);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(tmp, path_, ec);
    if (ec) {
        if (Host* h = Host::CurrentOrNull())
            h->log().Error("prefs save failed: " + ec.message());
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

} // namespace eng
