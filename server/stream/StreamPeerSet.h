#pragma once
// The push, chat and stage stream peers of the local test server, each on its own ephemeral port of
// 127.0.0.1: push in the plain layout, chat in the id layout, stage in the timestamped layout.
#include <map>
#include <string>

#include "server/stream/StreamPeer.h"

namespace skarn::test {

class StreamPeerSet {
public:
    // The log-in token (and stage room id) the peers accept; empty accepts any. `pushToken`, when not
    // empty, is the push peer's own.
    explicit StreamPeerSet(const std::string& token = {}, const std::string& roomid = {},
                           const std::string& pushToken = {});

    bool Start();
    void Stop();
    // {"push": port, "chat": port, "stage": port}.
    std::map<std::string, int> Ports() const;

    StreamPeer& Push() { return push; }
    StreamPeer& Chat() { return chat; }
    StreamPeer& Stage() { return stage; }

private:
    static StreamPeerConfig Make(StreamLayout layout, const std::string& token, const std::string& roomid);

    StreamPeer push;
    StreamPeer chat;
    StreamPeer stage;
};

} // namespace skarn::test
