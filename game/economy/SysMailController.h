#pragma once
// The system-mail requests; no state. ID "SysMailController". Virtual so that tests register recording
// controllers.
// - Claim posts "/sysmail/claim"; a failure goes to the shared error handling first, then `handler` sees
//   every answer. ReadMail posts "/sysmail/read" and reports nothing.
// - An empty mail id sends nothing. Main thread only.
#include <string>

#include "framework/core/app/Modules.h"
#include "framework/net/http/HttpRequest.h"

namespace skarn {

class SysMailController : public orn::Controller {
public:
    std::string ID() const override { return "SysMailController"; }
    virtual void Claim(const std::string& setId, orn::HttpHandler handler);
    virtual void ReadMail(const std::string& setId);
};

} // namespace skarn
