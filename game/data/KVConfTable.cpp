/*
 * Turns the "kvconf" JSON blob into a typed table and publishes it as a whole. Init registers a
 * handler that runs Rebuild on an update; Rebuild parses the data, swaps the current table and
 * then raises OnRebuild. Readers go through Conf. A document that cannot be parsed leaves the
 * former table in place, while a single bad key only warns and keeps its default.
 */
#include "game/data/KVConfTable.h"

#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "framework/core/log/Logger.h"
#include "game/data/TableGroups.h"

namespace skarn {

namespace {

// Starts with a default table, and each writer below stores only non-null pointers, so readers
// before the first delivery still get a table.
std::shared_ptr<const KVConfTable>& Current() {
    static std::shared_ptr<const KVConfTable> conf = std::make_shared<const KVConfTable>();
    return conf;
}

void Mismatch(std::string_view section, std::string_view key) {
    orn::Logger::LogWarning("kvconf type mismatch:{0}.{1}", section, key);
}

// The type of the target field picks the ReadKey overload; on a mismatch the field is left
// untouched.
void ReadKey(const nlohmann::json& v, std::string_view section, std::string_view key, bool& out) {
    if (v.is_boolean())
        out = v.get<bool>();
    else
        Mismatch(section, key);
}

void ReadKey(const nlohmann::json& v, std::string_view section, std::string_view key, std::int32_t& out) {
    if (!v.is_number()) return Mismatch(section, key);
    // Unsigned values are compared as unsigned first, because one above the signed 64-bit range
    // could turn negative when converted and pass as small. 2147483648 is one too many and is
    // refused.
    if (v.is_number_integer()) {
        // Unsigned and signed 64-bit values alike; outside the 32-bit range the key stays zero.
        if (v.is_number_unsigned()
                ? v.get<std::uint64_t>() <= INT32_MAX
                : (v.get<std::int64_t>() >= INT32_MIN && v.get<std::int64_t>() <= INT32_MAX)) {
            out = static_cast<std::int32_t>(v.get<std::int64_t>());
            return;
        }
        return Mismatch(section, key);
    }
    // Fractions are cut toward zero: 2.7 stores 2 with a warning, -2.7 stores -2 with a warning,
    // and 3.0 stores 3 silently.
    const double d = std::trunc(v.get<double>());
    // The range test must come before the cast, since converting an out-of-range double to an
    // integer is undefined. Written as a negation, it would refuse NaN too.
    if (!(d >= INT32_MIN && d <= INT32_MAX)) return Mismatch(section, key);
    if (d != v.get<double>()) Mismatch(section, key);
    out = static_cast<std::int32_t>(d);
}

// Integers are accepted as well; large ones may be rounded to the nearest float.
void ReadKey(const nlohmann::json& v, std::string_view section, std::string_view key, float& out) {
    if (v.is_number())
        out = v.get<float>();
    else
        Mismatch(section, key);
}

void ReadKey(const nlohmann::json& v, std::string_view section, std::string_view key, std::string& out) {
    if (v.is_string())
        out = v.get_ref<const std::string&>();
    else
        Mismatch(section, key);
}

// The section object under `name`, or null (absent, or not an object: warned).
const nlohmann::json* Section(const nlohmann::json& doc, std::string_view name) {
    auto it = doc.find(name);
    if (it == doc.end()) return nullptr;
    if (!it->is_object()) {
        orn::Logger::LogWarning("kvconf type mismatch:{0}", name);
        return nullptr;
    }
    // Points into the document, so it must not outlive doc.
    return &*it;
}

// The included list expands into one block per section and one lookup per key. Absent sections and
// keys are passed over silently, leaving the defaults.
void Fill(const nlohmann::json& doc, KVConfTable& conf) {
// Opens a brace that only the matching SECTION_END closes, so keys must stand between the two.
#define SKARN_KV_SECTION_BEGIN(Class, member)                                                                \
    if (const nlohmann::json* sec = Section(doc, #member)) {                                                 \
        Class& out = conf.member;                                                                            \
        const auto end = sec->end();                                                                         \
        (void)end;
// Pastes the class name to find the section's text for warnings; a new section class with keys
// therefore needs its own sec_name_ constant below.
#define SKARN_KV_KEY(Class, key, type)                                                                       \
    if (auto it = sec->find(#key); it != end) ReadKey(*it, sec_name_##Class, #key, out.key);
#define SKARN_KV_SECTION_END(Class, member) }
    static constexpr std::string_view sec_name_Player_conf = "player_conf";
    static constexpr std::string_view sec_name_Battle_conf = "battle_conf";
    static constexpr std::string_view sec_name_Tank_conf = "tank_conf";
    static constexpr std::string_view sec_name_Tutorial_conf = "tutorial_conf";
    static constexpr std::string_view sec_name_Map_conf = "map_conf";
    static constexpr std::string_view sec_name_Camera_conf = "camera_conf";
#include "game/data/kvconf_keys.def"
#undef SKARN_KV_SECTION_BEGIN
#undef SKARN_KV_KEY
#undef SKARN_KV_SECTION_END
}

} // namespace

const char* const KVConfTable::BLOB_NAME = "kvconf";

std::shared_ptr<KVConfTable> KVConfTable::FromJsonText(std::string_view text) {
    try {
        // With exceptions switched off, malformed or empty text comes back as a discarded value,
        // which the next test catches.
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        if (doc.is_discarded() || !doc.is_object()) {
            orn::Logger::LogError("deserialize kvconf failed");
            return nullptr;
        }
        auto conf = std::make_shared<KVConfTable>();
        Fill(doc, *conf);
        return conf;
    } catch (const std::exception& ex) {
        orn::Logger::LogException(ex, "deserialize kvconf failed");
        return nullptr;
    }
}

// The reference follows later rebuilds; copy the shared pointer to keep working on one unchanging
// table.
const std::shared_ptr<const KVConfTable>& KVConfTable::Conf() {
    return Current();
}

orn::MetadataService* KVConfTable::MetadataService() {
    return GroupMetadataService();
}

void KVConfTable::Init(int period) {
    // Built once and reused, so repeated Init calls pass the same handler object.
    static const orn::Metadata::MDUpdatedHandler handler = [](orn::Metadata& md) { Rebuild(md); };
    detail::InitGroup(BLOB_NAME, period, handler);
}

void KVConfTable::Refresh(bool block, orn::Metadata::RefreshCb callback) {
    detail::RefreshGroup(BLOB_NAME, block, std::move(callback));
}

void KVConfTable::Rebuild(orn::Metadata& metadata) {
    orn::Logger::LogMsg("rebuild kvconf:{0}", metadata.Hash().value_or(""));
    const auto& data = metadata.Data();
    // Missing data becomes an empty text, which fails to parse and so keeps the current table.
    auto conf =
        FromJsonText(data ? std::string_view(reinterpret_cast<const char*>(data->data()), data->size())
                          : std::string_view());
    if (!conf) return;
    // Stored before the event is raised, so a handler that calls Conf already sees the new table.
    Current() = conf;
    OnRebuild().Raise(*conf);
}

RebuildEvent<KVConfTable>& KVConfTable::OnRebuild() {
    static RebuildEvent<KVConfTable> event("KVConfTable.OnRebuild");
    return event;
}

void KVConfTable::SetForTest(std::shared_ptr<const KVConfTable> conf) {
    if (conf) Current() = std::move(conf);
}

// Clears the event too, so handlers from one test do not run in the next.
void KVConfTable::ResetForTest() {
    Current() = std::make_shared<const KVConfTable>();
    OnRebuild().Clear();
}

} // namespace skarn
