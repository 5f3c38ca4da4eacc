/*
 * Reads the built-in language table, picks the language to use and holds the matching font.
 * Construction runs in a fixed order: the table fills the dictionaries, PickLanguage chooses a
 * code from the stored setting, the system language or the default, and UpdateFont loads the font
 * for that code. Later, SetCurLanguage stores a new choice and repeats only the font step. The one
 * instance sits in a static slot that also remembers its thread.
 */
#include "game/services/LocalizationMgr.h"

#include <cassert>
#include <thread>
#include <vector>

#include "framework/core/assets/BuiltinFont.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "framework/core/log/TextUtil.h"
#include "platform/engine/app/Application.h"
#include "platform/engine/app/Prefs.h"
#include "platform/engine/assets/Font.h"
#include "platform/engine/text/Ascii.h"

namespace skarn {

namespace {

using orn::Logger;

struct MgrSlot {
    std::unique_ptr<LocalizationMgr> mgr;
    std::thread::id owner = std::this_thread::get_id();
};

// The slot is built on the first call, and the thread making that call becomes the owner the
// assertion compares with.
MgrSlot& Slot() {
    static MgrSlot slot;
    assert(slot.owner == std::this_thread::get_id() && "LocalizationMgr is main-thread only");
    return slot;
}

using orn::Split;

std::string Lower(std::string_view s) {
    return eng::ToLowerAscii(std::string(s));
}

} // namespace

LocalizationMgr& LocalizationMgr::Instance() {
    MgrSlot& s = Slot();
    // Built before it is published: creation reads no language of its own.
    if (!s.mgr) s.mgr.reset(new LocalizationMgr());
    return *s.mgr;
}

// Only the manager goes; the owner thread stays, and the next Instance() reads the configuration
// and the stored choice anew.
void LocalizationMgr::ResetForTest() {
    Slot().mgr.reset();
}

LocalizationMgr::LocalizationMgr() {
    LoadLanguageConfig();
    FontDict.emplace("zh-Hans", "loc/font/chinese_simplified");
    FontDict.emplace("en", "loc/font/english");
    PickLanguage();
    UpdateFont();
}

LocalizationMgr::~LocalizationMgr() = default;

void LocalizationMgr::LoadLanguageConfig() {
    orn::TextAsset* asset = orn::BuiltinText::Load(LANGUAGE_CONFIG_PATH);
    if (asset == nullptr) {
        Logger::LogError("fail to load language config!!!!!");
        return;
    }
    // Rows, header and cells are views into the asset's text, so it may be unloaded only after the
    // dictionaries hold their own strings.
    std::vector<std::string_view> rows = Split(asset->text, '\n');
    auto trimCr = [](std::string_view r) { return r.ends_with('\r') ? r.substr(0, r.size() - 1) : r; };
    std::vector<std::string_view> header = Split(trimCr(rows.front()), '|');
    // header.size() stands for a column not found. For "Name|ID|Mapping" the loop gives nameCol 0,
    // idCol 1 and mappingCol 2, so need becomes 2 and a row must have at least three cells.
    std::size_t idCol = header.size(), mappingCol = header.size(), nameCol = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        std::string h = Lower(header[i]);
        if (h == "id") idCol = i;
        if (h == "mapping") mappingCol = i;
        if (h == "name") nameCol = i;
    }
    if (idCol == header.size() || mappingCol == header.size() || nameCol == header.size()) {
        Logger::LogError("fail to parse langguage config !!!!!");
        orn::BuiltinText::Unload(LANGUAGE_CONFIG_PATH);
        return;
    }
    const std::size_t need = std::max({idCol, mappingCol, nameCol});
    for (std::size_t r = 1; r < rows.size(); ++r) {
        std::vector<std::string_view> cells = Split(trimCr(rows[r]), '|');
        if (cells.size() <= need || cells[idCol].empty()) continue; // empty or short rows carry nothing
        // For a repeated key std::map::emplace keeps the first entry, so the earliest row decides
        // which code a system language gets.
        EngineLanguageDict.emplace(std::string(cells[mappingCol]), std::string(cells[idCol]));
        GameLanguageDict.try_emplace(std::string(cells[idCol]), std::string(cells[nameCol]));
    }
    orn::BuiltinText::Unload(LANGUAGE_CONFIG_PATH);
    Logger::LogMsg("Language config parsed successfully !");
}

void LocalizationMgr::PickLanguage() {
    if (eng::Prefs::HasKey(LanguageCodeID)) {
        std::string stored = eng::Prefs::GetString(LanguageCodeID);
        if (GameLanguageDict.contains(stored)) {
            curLanguageCode = stored;
            return;
        }
        Logger::LogError("invalid stored language code, refreshed to {0}: {1}", DefaultLanguage, stored);
        eng::Prefs::SetString(LanguageCodeID, DefaultLanguage);
        eng::Prefs::Save();
        curLanguageCode = DefaultLanguage;
        return;
    }
    // Nothing is stored here, so until a language is chosen each start follows the system language
    // again.
    auto it = EngineLanguageDict.find(eng::Application::systemLanguage());
    curLanguageCode = it != EngineLanguageDict.end() ? it->second : std::string(DefaultLanguage);
}

void LocalizationMgr::UpdateFont() {
    // A built-in font is unloaded by its path; the default font has an empty path and is only
    // released.
    if (curFont) {
        if (!curFontPath.empty()) orn::BuiltinFont::Unload(curFontPath);
        curFont.reset();
        curFontPath.clear();
    }
    if (auto it = FontDict.find(curLanguageCode); it != FontDict.end()) {
        curFont = orn::BuiltinFont::Load(it->second);
        if (curFont) {
            curFontPath = it->second;
            return;
        }
        Logger::LogWarning("no font for language {0}: {1}", curLanguageCode, it->second);
    }
    // Reached both when the code has no FontDict entry and when its font fails to load;
    // curFontPath is empty here, so the next change unloads nothing.
    curFont = std::make_shared<eng::Font>(DefaultFont);
}

const std::string& LocalizationMgr::GetCurLanguage() const {
    if (curLanguageCode.empty()) Logger::LogWarning("Language setting is not ready yet.");
    return curLanguageCode;
}

std::shared_ptr<eng::Font> LocalizationMgr::GetCurFont() const {
    if (!curFont) Logger::LogWarning("Font is not ready yet.");
    return curFont;
}

void LocalizationMgr::SetCurLanguage(std::string_view lang) {
    if (lang == curLanguageCode || !GameLanguageDict.contains(lang)) return;
    curLanguageCode = std::string(lang);
    eng::Prefs::SetString(LanguageCodeID, curLanguageCode);
    eng::Prefs::Save();
    UpdateFont();
}

} // namespace skarn
