/*
 * Builds three peers that share a log-in token unless push has its own, and starts and stops them
 * as one unit; read Ports after Start has succeeded.
 */
#include "server/stream/StreamPeerSet.h"

namespace skarn::test {

StreamPeerConfig StreamPeerSet::Make(StreamLayout layout, const std::string& token,
                                     const std::string& roomid) {
    StreamPeerConfig c;
    c.layout = layout;
    c.token = token;
    // The push and chat peers keep an empty room id.
    if (layout == StreamLayout::Ts) c.roomid = roomid;
    return c;
}

StreamPeerSet::StreamPeerSet(const std::string& token, const std::string& roomid,
                             const std::string& pushToken)
    : push(Make(StreamLayout::Plain, pushToken.empty() ? token : pushToken, roomid)),
      chat(Make(StreamLayout::Id, token, roomid)),
      stage(Make(StreamLayout::Ts, token, roomid)) {}

bool StreamPeerSet::Start() {
    // A failed start skips the later peers, and Stop then runs on all three.
    if (push.Start() && chat.Start() && stage.Start()) return true;
    Stop();
    return false;
}

void StreamPeerSet::Stop() {
    push.Stop();
    chat.Stop();
    stage.Stop();
}

std::map<std::string, int> StreamPeerSet::Ports() const {
    return {{"push", push.Port()}, {"chat", chat.Port()}, {"stage", stage.Port()}};
}

} // namespace skarn::test
