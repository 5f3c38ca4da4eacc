/*
 * Loads the game's text table asynchronously and answers text lookups from it, with the built-in
 * log-in table as the fallback. A load passes from the asset source to OnLoadLangFinish, which
 * parses the text and marks the table ready; success and failure both end in Finish, which reports
 * to the caller. The static lookups find the service anew on each call, so they also work before
 * it exists or while its table is loading. The log-in table is shared by the whole process and
 * belongs to the thread that first touches it.
 */
#include "game/services/LocLangService.h"

#include <cassert>
#include <exception>
#include <thread>
#include <utility>

#include "framework/core/assets/AssetSource.h"
#include "framework/core/assets/BuiltinText.h"
#include "framework/core/log/Logger.h"
#include "framework/ui/text/StringHelper.h"
#include "platform/engine/assets/bundle/BundleAssets.h"
#include "game/services/LocalizationMgr.h"
#include "game/services/ServiceHelper.h"

namespace skarn {

namespace {

using orn::Logger;

const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

// The built-in log-in table: loaded once, kept for the process (it survives application restarts).
struct LoginTable {
    LocLangDic dic;
    bool loginStringReady = false;
    // Taken when the table is first used; Login() asserts that later calls come from the same
    // thread.
    std::thread::id owner = std::this_thread::get_id();
};

LoginTable& Login() {
    static LoginTable table;
    assert(table.owner == std::this_thread::get_id() && "the log-in text table is main-thread only");
    return table;
}

void LoadLoginString(LoginTable& t) {
    // Set before loading, so a missing asset is reported once and not tried again at every lookup.
    t.loginStringReady = true;
    orn::TextAsset* asset = orn::BuiltinText::Load(LocLangService::LoginLocStringPath);
    if (asset == nullptr) {
        Logger::LogError("no login text table: {0}", LocLangService::LoginLocStringPath);
        return;
    }
    LocTextTable::Parse(asset->text, LocTextTable::HeaderRule::LangDefOnly, t.dic);
    // Parse keeps its own copy of the text, so the asset can be released here.
    orn::BuiltinText::Unload(LocLangService::LoginLocStringPath);
}

} // namespace

void LocLangService::OnDestroy() {
    langDic.clear();
    // A table still loading answers nobody: the listener holds the service weakly and the callback goes.
    loadLocLangFinishCB = nullptr;
}

void LocLangService::LoadLocLangFile(std::function<void(bool)> finishCallback) {
    loadLocLangFinishCB = std::move(finishCallback);
    orn::IAssetSource& src = orn::IAssetSource::Current();
    // With no real asset source the request fails at once, and the callback runs before this
    // method returns.
    if (&src == &orn::NullAssetSource::Instance()) {
        Logger::LogError("invalid asset name:{0} error:{1}", LangFileName, -1);
        Finish(false);
        return;
    }
    eng::Weak<LocLangService> self(this);
    src.GetAssetAsync(std::string(LangFileName), [self](const std::string& name, orn::IAssetHandle* a, int err) {
        if (LocLangService* s = self.Get()) s->OnLoadLangFinish(name, a, err);
    });
}

void LocLangService::OnLoadLangFinish(const std::string& name, orn::IAssetHandle* assetRef, int error) {
    if (error != 0) {
        Logger::LogError("invalid asset name:{0} error:{1}", name, error);
        Finish(false);
        return;
    }
    // Built-in sources give orn::TextAsset, downloaded bundles eng::TextAsset.
    eng::Object* object = assetRef != nullptr ? assetRef->Asset() : nullptr;
    // The two text asset types are unrelated to this code's lookup, so each is tried in turn; a
    // null object fails both casts and ends in the error below.
    const std::string* text = nullptr;
    if (auto* a = dynamic_cast<orn::TextAsset*>(object)) text = &a->text;
    if (auto* a = dynamic_cast<eng::TextAsset*>(object)) text = &a->text();
    if (text == nullptr) {
        Logger::LogError("lang file is not a text asset:{0}", name);
        Finish(false);
        return;
    }
    if (!LocTextTable::Parse(*text, LocTextTable::HeaderRule::LangDefInOrder, langDic)) {
        Finish(false);
        return;
    }
    // Set before Finish so that the callback can already read the new texts.
    isReady = true;
    Finish(true);
}

void LocLangService::Finish(bool ok) {
    // The member is emptied before the call, so a callback that starts another load keeps the new
    // callback it registers.
    std::function<void(bool)> cb = std::move(loadLocLangFinishCB);
    loadLocLangFinishCB = nullptr;
    if (!cb) return;
    // An exception from the callback is logged and stops here, so it does not reach the asset
    // source that delivered the answer.
    try {
        cb(ok);
    } catch (const std::exception& ex) {
        Logger::LogException(ex, "loc lang finish callback failed");
    } catch (...) {
        Logger::LogError("loc lang finish callback failed");
    }
}

const std::string& LocLangService::GetLocString(std::string_view lang, std::string_view key) const {
    if (!isReady) return EmptyText();
    auto l = langDic.find(lang);
    if (l == langDic.end()) {
        Logger::LogError("unknown lang:{0}", lang);
        return EmptyText();
    }
    auto t = l->second.find(key);
    return t == l->second.end() ? EmptyText() : t->second;
}

std::string LocLangService::GetLocString(std::string_view key) {
    const std::string& lang = LocalizationMgr::Instance().GetCurLanguage();
    if (const LocLangService* svc = ServiceHelper::LocLangService(); svc != nullptr && svc->IsReady()) {
        const std::string& text = svc->GetLocString(lang, key);
        // An id that is present with an empty text counts as missing and falls through to the
        // log-in table.
        if (!text.empty()) return text;
    }
    std::string text = GetLoginLocString(lang, key);
    if (!text.empty()) return text;
    Logger::LogWarning("no translation text for id:{0}", key);
    // The id itself becomes the visible text: a missing ID_OK shows as MS_ID_OK.
    return LocTextTable::Unescape("MS_" + std::string(key));
}

std::string LocLangService::GetLocFormatString(std::string_view key, std::span<const std::string> args) {
    return orn::StringHelper::FormatStrings(GetLocString(key), args);
}

// Leading units that are zero are left out, but minutes are always written. With seconds and days
// shown, 90061 gives 1, the day text, a space and 1:01:01; 65 gives 1:05. Without seconds, 59
// gives 0.
std::string LocLangService::FormatTime(std::int64_t totalSeconds, bool showSeconds, bool showDays) {
    if (totalSeconds < 0) totalSeconds = 0;
    std::int64_t days = totalSeconds / SecondsInDay;
    std::int64_t rest = totalSeconds % SecondsInDay;
    std::int64_t hours = rest / SecondsInHour;
    rest %= SecondsInHour;
    std::int64_t minutes = rest / SecondsInMin;
    std::int64_t seconds = rest % SecondsInMin;
    if (!showDays) {
        // Days are folded into the hours so no time is lost: 90061 seconds becomes 25:01:01.
        hours += 24 * days;
        days = 0;
    }
    std::string out;
    if (days >= 1) {
        out += std::to_string(days);
        out += GetLocString("ID_COMMON_TIME_FORMAT_DAY");
        out += ' ';
    }
    // A whole number of days still writes its zero hours, so 86400 ends in 0:00:00 when seconds
    // are shown.
    if (hours > 0 || days > 0) {
        out += std::to_string(hours);
        out += ':';
        // Minutes are padded only after an hour part; at the front they keep a single digit.
        if (minutes <= 9) out += '0';
    }
    out += std::to_string(minutes);
    if (showSeconds) {
        out += ':';
        if (seconds <= 9) out += '0';
        out += std::to_string(seconds);
    }
    return out;
}

std::string LocLangService::GetLoginLocString(std::string_view lang, std::string_view key) {
    LoginTable& t = Login();
    // The first lookup pays for loading and parsing; later ones only search the dictionary.
    if (!t.loginStringReady) LoadLoginString(t);
    auto l = t.dic.find(lang);
    if (l == t.dic.end()) {
        Logger::LogError("unknown lang:{0}", lang);
        return {};
    }
    auto it = l->second.find(key);
    return it == l->second.end() ? std::string() : it->second;
}

void LocLangService::ResetLoginTableForTest() {
    LoginTable& t = Login();
    t.dic.clear();
    // The next lookup loads the table again; the owning thread stays the same.
    t.loginStringReady = false;
}

} // namespace skarn
