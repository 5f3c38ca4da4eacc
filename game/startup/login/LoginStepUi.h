#pragma once
// What the account and user log-in steps share: the status line with the running strip, the shared
// dialogs, the current language and the two log-in models.
// - Main thread only. A missing screen, dialog or model is skipped (a missing model with a warning).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace orn {
class GUIFrameInfo;
class GUIFrameLogic;
} // namespace orn

namespace skarn {

struct LoginSubStateSharedProps;
class LoginModel;
class UserModel;

namespace loginstep {

// A descriptor on that layer, destroyed when closed, backward forbidden.
std::shared_ptr<orn::GUIFrameInfo> MakeFrame(const char* id, const char* layer,
                                             std::shared_ptr<orn::GUIFrameLogic> logic);
// Opens the frame; shown runs once it is shown.
void OpenFrame(const std::shared_ptr<orn::GUIFrameInfo>& info, std::function<void()> shown);
void ShowStatus(LoginSubStateSharedProps* p, std::string_view textId);
void HideStatus(LoginSubStateSharedProps* p);
// Opens the shared error dialog and, once shown, gives it the code.
void ShowError(LoginSubStateSharedProps* p, std::int32_t code);
// Opens a fatal dialog and, once shown, gives it the banned or the kicked-out texts.
void ShowFatal(const std::shared_ptr<orn::GUIFrameInfo>& info, bool banned);
std::string CurLanguage();
LoginModel* FindLoginModel();
UserModel* FindUserModel();

} // namespace loginstep
} // namespace skarn
