#pragma once
// The game's texts: the downloaded game table "festring.txt" (loaded once per log-in) and the built-in
// log-in table "loc/loginfestring" (loaded on first need, kept for the process), and the static lookups
// every screen uses.
// - Main thread only (the statics assert it in debug builds).
// - Lookup: the ready game table's text in the current language, else (or when empty) the log-in table's,
//   else the warning "no translation text for id:<id>" and "MS_<id>". Works with no application at all.
// - Format texts come from downloads: GetLocFormatString formats like StringHelper::FormatStrings (a bad
//   format logs one error and gives the text unchanged); nothing throws.
// - The completion callback of LoadLocLangFile is called once and dropped; a destroyed service never calls
//   it.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "framework/core/app/Modules.h"
#include "game/services/LocTextTable.h"

namespace orn {
class IAssetHandle;
}

namespace skarn {

class LocLangService : public orn::Service {
public:
    static constexpr std::string_view LoginLocStringPath = "loc/loginfestring";
    static constexpr std::string_view LangFileName = "festring.txt";
    static constexpr std::int64_t SecondsInMin = 60;
    static constexpr std::int64_t SecondsInHour = 3600;
    static constexpr std::int64_t SecondsInDay = 86400;

    std::string ID() const override { return "LocLangService"; }
    void OnDestroy() override;

    // Asks the resource manager for the game table; finishCallback(true) once it is parsed, else false.
    void LoadLocLangFile(std::function<void(bool)> finishCallback);
    bool IsReady() const { return isReady; }
    // The game table's text; empty when not ready or for a missing id; an unknown language logs
    // "unknown lang:<lang>".
    // The view stays valid while the service keeps the table (until OnDestroy).
    std::string_view GetLocString(std::string_view lang, std::string_view key) const;

    static std::string GetLocString(std::string_view key);
    static std::string GetLocFormatString(std::string_view key, std::span<const std::string> args);
    // "1D 1:01:01"-style duration text; see the table of the tests.
    static std::string FormatTime(std::int64_t totalSeconds, bool showSeconds, bool showDays);
    // The log-in table's text (loading it first when needed); an unknown language logs
    // "unknown lang:<lang>" and gives "".
    static std::string GetLoginLocString(std::string_view lang, std::string_view key);

    // The answer of the resource manager (public for the listener; tests may call it).
    void OnLoadLangFinish(const std::string& name, orn::IAssetHandle* assetRef, int error);

    // Forgets the process-wide log-in table (test fixtures only).
    static void ResetLoginTableForTest();

private:
    void Finish(bool ok);

    bool isReady = false;
    LocLangDic langDic;
    std::function<void(bool)> loadLocLangFinishCB;
};

} // namespace skarn
