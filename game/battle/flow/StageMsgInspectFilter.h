#pragma once
// Debug builds only: counts, per opcode and direction, the stage connection's messages, their payload
// bytes and an estimate of their network bytes, and logs one summary when the connection closes.
// - Counts only: payloads are never kept or logged.
// - Emptied when an attempt completes (either way); reported and emptied at the disconnect, so a failed
//   attempt writes no report. Payload-less messages are not counted.
// - Main thread only.
#include <cstdint>
#include <string>

#include "framework/core/containers/OrderedMap.h"
#include "framework/net/stream/StreamMsgRouter.h"

namespace skarn {

class StageMsgInspectFilter : public orn::StreamMsgFilter {
public:
    static constexpr int SEND_HEAD_BYTES = 66;
    static constexpr int RECV_HEAD_BYTES = 70;

    struct MsgStats {
        std::int64_t count = 0;
        std::int64_t bytes = 0;
        std::int64_t networkBytes = 0;
    };

    std::string Name() const override { return "StreamMsgInspectFilter"; }
    void OnSend(orn::StreamMsgRouter& router, const orn::StreamMsg& msg) override;
    void OnMsg(orn::StreamMsgRouter& router, const orn::StreamMsg& msg) override;
    void OnConnect(orn::StreamMsgRouter& router, bool connected) override;
    void OnDisconnect(orn::StreamMsgRouter& router) override;

    static int GetHeadBytes(bool send) { return send ? SEND_HEAD_BYTES : RECV_HEAD_BYTES; }
    // The summary text as it is logged.
    std::string Report() const;
    const orn::OrderedMap<std::int32_t, MsgStats>& SendStats() const { return sendStats_; }
    const orn::OrderedMap<std::int32_t, MsgStats>& RecvStats() const { return recvStats_; }

private:
    void Record(orn::OrderedMap<std::int32_t, MsgStats>& stats, const orn::StreamMsg& msg, bool send);
    void Clear();

    orn::OrderedMap<std::int32_t, MsgStats> sendStats_;
    orn::OrderedMap<std::int32_t, MsgStats> recvStats_;
};

} // namespace skarn
