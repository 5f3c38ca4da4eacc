#pragma once
// Helpers the resource steps of the log-in share: the status line with a byte counter, writes of the
// log-in screen's status only when the text changed, and the quit-only fatal dialog.
// - Main thread only.
#include <cstdint>
#include <string>
#include <string_view>

namespace skarn {

class LoginFrameLogic;
struct LoginSubStateSharedProps;

namespace loginstatus {

inline constexpr double KB = 1024.0;
inline constexpr double MB = 1048576.0;

// "<status> (<done>/<total>K)", or "M" once the total is over one MB; one decimal, '.' as separator.
std::string WithByteCounter(std::string_view status, std::int64_t finished, std::int64_t total);
// Writes the status only when it differs from the screen's; true when it wrote.
bool SetStatusIfChanged(LoginFrameLogic* logic, const std::string& status);
// The text of the id through the text service (its built-in log-in table before the game table loads).
std::string Loc(std::string_view id);
// Opens the shared fatal dialog ("ui_login_fatal"); once shown it gets the fatal texts.
void OpenFatalDialog(LoginSubStateSharedProps* props);

} // namespace loginstatus
} // namespace skarn
