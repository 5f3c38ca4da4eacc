#pragma once
// Key-value preferences of the current host, stored at "<persistentDataPath>/prefs.json" as
// {"key":{"t":"i"|"f"|"s","v":...}} in insertion order.
// - Main thread only. Int is int32, Float is float, String is any bytes; a get of the wrong type or of a
//   missing key gives the default.
// - Keys and strings round-trip byte for byte: one that is not UTF-8 (or a key starting with NUL) is
//   written as hex, the key under "k" (its JSON name is NUL + the hex), the string under "x".
// - A key over PREFS_MAX_KEY_BYTES, a string over PREFS_MAX_VALUE_BYTES, or a set that would take the
//   store over PREFS_MAX_FILE_BYTES is refused with a warning; the store keeps its old value.
// - Saved on Save() and at host shutdown, through a temporary file synced and renamed over the old one; a
//   store unchanged since it was read whole or saved leaves its file as it is.
// - The file is outside input: an entry that cannot be read (wrong shape, over a limit, unknown type) is
//   skipped with a warning and the others kept; a file that is not valid JSON keeps the entries before
//   the damage and those after it; only the first PREFS_MAX_READ_BYTES are read.
// - A file that was not read whole is kept as "<file>.damaged-<n>" before any save replaces it, with one
//   warning naming the copy and the first damaged byte; a save that cannot keep it aside is refused.
// - Keys and values are never used as paths.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eng {

inline constexpr std::size_t PREFS_MAX_FILE_BYTES = 1024 * 1024; // keys + values + a fixed cost an entry
inline constexpr std::size_t PREFS_MAX_KEY_BYTES = 1024;
inline constexpr std::size_t PREFS_MAX_VALUE_BYTES = 64 * 1024;
// JSON escapes a byte to at most six, so a full store always fits.
inline constexpr std::size_t PREFS_MAX_READ_BYTES = 8 * PREFS_MAX_FILE_BYTES;

class Prefs {
public:
    enum class Type : std::uint8_t { Int, Float, String };
    struct Entry {
        std::string key;
        Type type;
        std::int32_t i = 0;
        float f = 0;
        std::string s;
    };

    // Static API over the current host's store.
    static void SetInt(std::string_view key, std::int32_t v);
    static std::int32_t GetInt(std::string_view key, std::int32_t def = 0);
    static void SetFloat(std::string_view key, float v);
    static float GetFloat(std::string_view key, float def = 0.0f);
    static void SetString(std::string_view key, std::string_view v);
    static std::string GetString(std::string_view key, std::string_view def = "");
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    static void Save();

    // The store itself (the host owns one).
    explicit Prefs(std::string filePath);
    // Reads the file; a missing file is empty prefs without a warning. Warnings go to `warn`.
    void Load(void (*warn)(std::string_view));
    // Parses file content into the store (replacing it); false when some of it could not be read.
    bool Parse(std::string_view text, void (*warn)(std::string_view));
    std::string Serialize() const;
    bool SaveToFile(); // false (and an error line) when the write failed
    const std::vector<Entry>& entries() const { return entries_; }
    const std::string& filePath() const { return path_; }

    // False (and a warning) when a limit refused it.
    bool Set(std::string_view key, Type t, std::int32_t i, float f, std::string_view s);
    const Entry* FindEntry(std::string_view key) const;
    void Delete(std::string_view key);
    void Clear();

private:
    // Parse's body; `damageAt` is the first damaged byte, npos when the text is valid.
    bool ParseText(std::string_view text, void (*warn)(std::string_view), std::size_t& damageAt);
    bool Put(std::string_view key, Type t, std::int32_t i, float f, std::string_view s,
             void (*warn)(std::string_view));

    std::string path_;
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
    std::size_t bytes_ = 0; // what PREFS_MAX_FILE_BYTES counts
    bool unkept_ = false;   // the file was not read whole and is not yet kept aside
    bool changed_ = true;   // since the last whole load or save
};

} // namespace eng
