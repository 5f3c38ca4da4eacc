#include "platform/engine/app/Prefs.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include "platform/engine/host/HostImpl.h"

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

void Prefs::Set(std::string_view key, Type t, std::int32_t i, float f, std::string_view s)
{
    auto it = index_.find(std::string(key));
    Entry* e;
    if (it == index_.end()) {
        index_.emplace(std::string(key), entries_.size());
        entries_.push_back({std::string(key), t, 0, 0, {}});
        e = &entries_.back();
    } else {
        e = &entries_[it->second];
    }
    e->type = t;
    e->i = i;
    e->f = f;
    e->s = s;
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
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    index_.clear();
    for (size_t i = 0; i < entries_.size(); ++i)
        index_.emplace(entries_[i].key, i);
}

void Prefs::Clear()
{
    entries_.clear();
    index_.clear();
}

bool Prefs::Parse(std::string_view text, void (*warn)(std::string_view))
{
    Clear();
    if (text.size() > PREFS_MAX_FILE_BYTES) {
        warn("prefs file too large, starting empty");
        return false;
    }
    ojson doc = ojson::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
        warn("prefs file is corrupt, starting empty");
        return false;
    }
    std::vector<Entry> parsed;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const ojson& v = it.value();
        if (!v.is_object() || !v.contains("t") || !v["t"].is_string() || !v.contains("v")) {
            warn("prefs file is corrupt, starting empty");
            return false;
        }
        const std::string& t = v["t"].get_ref<const std::string&>();
        const ojson& val = v["v"];
        Entry e{it.key(), Type::Int, 0, 0, {}};
        if (t == "i") {
            if (!val.is_number_integer() || val.get<std::int64_t>() < std::numeric_limits<std::int32_t>::min() ||
                val.get<std::int64_t>() > std::numeric_limits<std::int32_t>::max()) {
                // Unsigned numbers above int64 also land here (is_number_integer, but get<int64> wraps).
                warn("prefs file is corrupt, starting empty");
                return false;
            }
            if (val.is_number_unsigned() && val.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX)) {
                warn("prefs file is corrupt, starting empty");
                return false;
            }
            e.i = static_cast<std::int32_t>(val.get<std::int64_t>());
        } else if (t == "f") {
            e.type = Type::Float;
            if (!FloatFromJson(val, e.f)) {
                warn("prefs file is corrupt, starting empty");
                return false;
            }
        } else if (t == "s") {
            e.type = Type::String;
            if (!val.is_string()) {
                warn("prefs file is corrupt, starting empty");
                return false;
            }
            e.s = val.get<std::string>();
        } else {
            warn("prefs entry of unknown type skipped: " + it.key());
            continue;
        }
        parsed.push_back(std::move(e));
    }
    for (auto& e : parsed)
        Set(e.key, e.type, e.i, e.f, e.s);
    return true;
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
    if (size > PREFS_MAX_FILE_BYTES) {
        warn("prefs file too large, starting empty");
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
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
            v["v"] = e.s;
            break;
        }
        doc[e.key] = std::move(v);
    }
    // Invalid UTF-8 in a key or value is replaced rather than failing the whole save.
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
