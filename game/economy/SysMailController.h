#pragma once
// The system-mail requests; no state. ID "SysMailController". Main thread only. Virtual so that tests
// register recording controllers.
// - Every answer carries the whole new list, which replaces SysMailModel's (its red dot follows).
// - The controller's handler runs first, then the caller's with the same response, even when ours throws.
// - List and read are silent and do not block the screen; a failed claim goes to the shared error handling.
// - A claim applies its whole answer, gold and diamonds included; the caller's presentation only shows it.
// - One claim per mail is in flight: another claim of it meanwhile is dropped (logged, its handler never
//   runs). A successful answer for a mail this session already claimed still applies its (absolute) balances
//   but does not reach the caller, so the attachments are presented once.
#include <set>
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
    void OnStart() override;

    virtual void RequestMails(orn::HttpHandler handler = {});
    virtual void ReadMail(const std::string& setId);
    virtual void Claim(const std::string& setId, orn::HttpHandler handler = {});
    bool ClaimInFlight(const std::string& setId) const { return inFlight_.count(setId) != 0; }

private:
    std::set<std::string> inFlight_; // mails whose claim is on its way
    std::set<std::string> claimed_;  // mails whose claim succeeded
};

} // namespace skarn
