#pragma once
// The fourteen sub-states of the log-in, in their fixed order and with their exact names.
#include <array>
#include <string_view>

namespace skarn {

class LoginSubStateManager;

inline constexpr std::array<std::string_view, 14> kLoginChainNames = {
    "auth_init",    "init_mgrs",     "download",    "preload",    "ImgPoolPreload",
    "StateLoadLocString", "init_lua", "login_external_account", "account_login", "login_msg",
    "select_realm", "user_login",    "init_services", "loading"};

// Constructs the sub-states in chain order and adds each to the manager; steps not built yet are
// PendingSubStates of their names.
void BuildLoginChain(LoginSubStateManager& manager);

} // namespace skarn
