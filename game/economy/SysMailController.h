#pragma once
// The system-mail requests; no state. ID "SysMailController". Main thread only. Virtual so that tests
// register recording controllers.
// - Every answer carries the whole new list, which replaces SysMailModel's (its red dot follows).
// - The controller's handler runs first, then the caller's with the same response, even when ours throws.
// - List and read are silent and do not block the screen; a failed claim goes to the shared error handling.
// - A claim applies everything but gold and diamonds: the caller's reward presentation settles those, so a
//   box attachment's gold is not counted twice.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class SysMailController : public orn::Controller {
public:
    static constexpr const char* LIST_PATH = "sysmail/list";
    static constexpr const char* READ_PATH = "/sysmail/read";
    static constexpr const char* CLAIM_PATH = "/sysmail/claim";
    static constexpr int TIMEOUT_MS = 5000;

    std::string ID() const override { return "SysMailController"; }

    virtual void RequestMails(orn::HttpHandler handler = {});
    virtual void ReadMail(const std::string& setId);
    virtual void Claim(const std::string& setId, orn::HttpHandler handler = {});
};

} // namespace skarn
