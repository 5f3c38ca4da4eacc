#pragma once
// The shared handling of a failed request's code: a localised toast, the end of any running tutorial step
// machine, and a warning. Texts: "ID_ERRORCODE_<constant name>" for Errcode codes, "ID_ERRORCODE_UNKNOWN",
// "_NETWORK" and "_HTTP" for -1, -2, -3, each followed by "ID_ERRORCODE_POSTFIX_FORMAT" of the code; any
// other code gets "ID_ERRORCODE_UNKNOWN_ERR_DESC_FORMAT" of the code.
// - Main thread only; its tables are built on first use and live for the run.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/net/http/HttpRouter.h"

namespace orn {

class NetErrorCodeUtil {
public:
    // Names of Errcode constants whose codes the features handle themselves (none by default).
    static std::vector<std::string>& ErrorHandleByFeatureArray();

    // True for 0 (nothing done); false for a code the features handle; otherwise handles it and gives true.
    static bool CheckAndHandleErrorCode(std::int32_t code);
    static void HandleErr(std::int32_t code);
    static std::string GetErrorDescription(std::int32_t code);
    // A handler that sees only OK responses; a failure logs "http request err:{0},{1},{2},{3}" (method, uri,
    // error code, HTTP code) and goes to CheckAndHandleErrorCode.
    static HttpHandler Wrap(HttpHandler handler);

    // Back to the first state (tables rebuilt on next use).
    static void Reset();

private:
    static void EnsureDicts();
};

} // namespace orn
