#pragma once
// The current language and its font, for the process: created on first use from the built-in language
// configuration "loc/config/lang_conf" (columns "id", "mapping", "name" in any order and case) and the
// stored choice "SelectedLanguage".
// - Main thread only (asserted in debug builds). Lives for the process, across application restarts;
//   ResetForTest() drops it for test fixtures.
// - The language changes only through SetCurLanguage; the settings screen restarts the application after
//   a change so that every text is fetched again.
// - A language without a font entry gets the engine's default font DefaultFont.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/core/containers/OrderedMap.h"

namespace eng {
class Font;
}

namespace skarn {

class LocalizationMgr {
public:
    static constexpr std::string_view LANGUAGE_CONFIG_PATH = "loc/config/lang_conf";
    static constexpr std::string_view LanguageCodeID = "SelectedLanguage";
    static constexpr std::string_view DefaultLanguage = "zh-Hans";
    static constexpr std::string_view DefaultFont = "Arial.ttf";

    static LocalizationMgr& Instance();
    static void ResetForTest();

    // Logs "Language setting is not ready yet." when empty.
    const std::string& GetCurLanguage() const;
    // Logs "Font is not ready yet." when there is none.
    std::shared_ptr<eng::Font> GetCurFont() const;
    // Makes a configured language other than the current one current, stores it and swaps the font;
    // anything else changes nothing.
    void SetCurLanguage(std::string_view lang);

    // The language lives on the device only: these server requests do nothing.
    void GetLanguageConfig() {}
    void PostLanguageChange(std::string_view) {}
    void HandleLanguageConfig() {}
    void HandleLanguageChange() {}

    // System-language name → language code.
    std::map<std::string, std::string, std::less<>> EngineLanguageDict;
    // Language code → display name, in configuration order (the language picker lists it).
    orn::OrderedMap<std::string, std::string> GameLanguageDict;
    // Language code → built-in font path.
    std::map<std::string, std::string, std::less<>> FontDict;

    ~LocalizationMgr();

private:
    LocalizationMgr();
    void LoadLanguageConfig();
    void PickLanguage();
    void UpdateFont();

    std::string curLanguageCode;
    std::shared_ptr<eng::Font> curFont;
    std::string curFontPath; // the built-in path of curFont, "" for the default font
};

} // namespace skarn
