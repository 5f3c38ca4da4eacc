/*
 * Keeps two tables in one static state: the text id of each known code, and the codes that
 * features handle themselves. Wrap keeps failed responses away from a handler and sends their
 * codes to the check, which leaves feature codes alone and passes other non-zero ones on to the
 * toast. Both functions that read a table build it first, so callers need no setup beyond adding
 * feature names early.
 */
#include "framework/net/http/NetErrorCodeUtil.h"

#include "framework/core/log/Logger.h"
#include "framework/net/codes/Errcode.h"
#include "framework/net/NetHooks.h"

namespace orn {
namespace {

struct State {
    std::vector<std::string> byFeatureNames;
    std::map<std::int32_t, bool> byFeature;
    std::map<std::int32_t, std::string> descIds;
    bool ready = false;
};

State& St() {
    static State s;
    return s;
}

const char* const kErrLocIdPrefix = "ID_ERRORCODE_";

} // namespace

std::vector<std::string>& NetErrorCodeUtil::ErrorHandleByFeatureArray() {
    return St().byFeatureNames;
}

void NetErrorCodeUtil::Reset() {
    // Clears the feature names as well, so they must be added again before the next use.
    St() = State{};
}

void NetErrorCodeUtil::EnsureDicts() {
    State& s = St();
    if (s.ready) return;
    // emplace keeps the first entry, so when two names share a value the earlier one supplies the
    // text id.
    for (const CodeName& e : kErrcodeNames)
        s.descIds.emplace(e.value, kErrLocIdPrefix + std::string(e.name));
    s.descIds.emplace(HttpResponse::ERR_UNKNOWN, "ID_ERRORCODE_UNKNOWN");
    s.descIds.emplace(HttpResponse::ERR_NETWORK, "ID_ERRORCODE_NETWORK");
    s.descIds.emplace(HttpResponse::ERR_HTTP, "ID_ERRORCODE_HTTP");
    s.ready = true;
    // The names are read only in this one pass: one added later has no effect, and one without a
    // known value is skipped.
    for (const auto& name : s.byFeatureNames) {
        if (auto v = ErrcodeValue(name)) s.byFeature[*v] = true;
    }
    for (const auto& [code, flag] : s.byFeature) {
        auto it = s.descIds.find(code);
        Logger::LogMsg("err code handle by feature dict : key {0} value {1}", code,
                       it != s.descIds.end() ? it->second : std::string());
        (void)flag;
    }
}

bool NetErrorCodeUtil::CheckAndHandleErrorCode(std::int32_t code) {
    EnsureDicts();
    if (code == 0) return true;
    if (St().byFeature.count(code) != 0) return false;
    HandleErr(code);
    return true;
}

// Does not test for 0 or for feature codes; CheckAndHandleErrorCode does that before calling.
void NetErrorCodeUtil::HandleErr(std::int32_t code) {
    NetHooks::Toast().ShowToast(GetErrorDescription(code));
    NetHooks::Tutorial().EndActiveStateMechine();
    Logger::LogWarning("net err:{0}", code);
}

std::string NetErrorCodeUtil::GetErrorDescription(std::int32_t code) {
    EnsureDicts();
    ILocaliser& loc = NetHooks::Localiser();
    auto it = St().descIds.find(code);
    if (it != St().descIds.end()) {
        return loc.GetLocString(it->second) + loc.GetLocFormatString("ID_ERRORCODE_POSTFIX_FORMAT", code);
    }
    return loc.GetLocFormatString("ID_ERRORCODE_UNKNOWN_ERR_DESC_FORMAT", code);
}

HttpHandler NetErrorCodeUtil::Wrap(HttpHandler handler) {
    return [handler = std::move(handler)](HttpRequest& req, HttpResponse& rsp) {
        if (rsp.OK()) {
            if (handler) handler(req, rsp);
            return;
        }
        Logger::LogWarning("http request err:{0},{1},{2},{3}", req.Method, req.Uri, rsp.ErrorCode,
                           rsp.HttpCode);
        CheckAndHandleErrorCode(rsp.ErrorCode);
    };
}

} // namespace orn
