#pragma once
// One game server's endpoints, as the initial state, the set-up state and the review redirection hand them to
// the log-in state. A plain record: empty strings and a false flag when new.
#include <string>

namespace skarn {

struct ServerInfo {
    std::string name;          // display name; logged only
    std::string apiurl;        // request API base, scheme://host:port
    std::string pushurl;       // host:port overriding the log-in answer's push server when set
    std::string chaturl;       // host:port overriding the log-in answer's chat server when set
    std::string stageurl;      // overrides every match's stage address when set
    std::string otaurl;        // update-server base used when the authentication answer gives none
    bool httpCertsPro = false; // whitelists apiurl's host for the HTTPS connection
};

} // namespace skarn
