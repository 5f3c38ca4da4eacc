/*
 * Tallies messages per opcode, in one table for sending and one for receiving, and turns both into
 * a text report. The message hooks pass their own table to Record, and the connection hooks bound
 * the period that the tallies cover.
 */
#include "game/battle/flow/StageMsgInspectFilter.h"

#include "framework/core/log/Logger.h"
#include "framework/core/log/Format.h"
#include "framework/net/stream/StreamMsg.h"

namespace skarn {

void StageMsgInspectFilter::Record(orn::OrderedMap<std::int32_t, MsgStats>& stats, const orn::StreamMsg& msg,
                                   bool send) {
    if (msg.Value.empty()) return;
    auto it = stats.find(msg.Op);
    if (it == stats.end()) {
        // The iterator held so far is the end iterator, so the new entry is looked up again before
        // a reference to it is taken.
        stats.insert_or_assign(msg.Op, MsgStats{});
        it = stats.find(msg.Op);
    }
    auto& s = it->second;
    const auto len = static_cast<std::int64_t>(msg.Value.size());
    s.count += 1;
    s.bytes += len;
    // A 100-byte payload adds 166 here when sent and 170 when received, while bytes grows by 100
    // either way.
    s.networkBytes += GetHeadBytes(send) + len;
}

void StageMsgInspectFilter::OnSend(orn::StreamMsgRouter&, const orn::StreamMsg& msg) {
    Record(sendStats_, msg, true);
}

void StageMsgInspectFilter::OnMsg(orn::StreamMsgRouter&, const orn::StreamMsg& msg) {
    Record(recvStats_, msg, false);
}

void StageMsgInspectFilter::OnConnect(orn::StreamMsgRouter&, bool) {
    Clear();
}

void StageMsgInspectFilter::OnDisconnect(orn::StreamMsgRouter&) {
    // The report has to be built before Clear, or its totals would be zero.
    orn::Logger::LogMsg("{0}", Report());
    Clear();
}

void StageMsgInspectFilter::Clear() {
    sendStats_.clear();
    recvStats_.clear();
}

// With both tables empty, the text is just the two total lines, with zeros.
std::string StageMsgInspectFilter::Report() const {
    std::string out;
    std::int64_t sendBytes = 0, sendNet = 0, recvBytes = 0, recvNet = 0;
    for (const auto& [op, s] : sendStats_) {
        out += orn::Format("send msg stats: op {0}, count {1}, bytes {2}, network bytes {3}\n", op, s.count, s.bytes,
                           s.networkBytes);
        sendBytes += s.bytes;
        sendNet += s.networkBytes;
    }
    for (const auto& [op, s] : recvStats_) {
        out += orn::Format("recv msg stats: op {0}, count {1}, bytes {2}, network bytes {3}\n", op, s.count, s.bytes,
                           s.networkBytes);
        recvBytes += s.bytes;
        recvNet += s.networkBytes;
    }
    out += orn::Format("total send msg stats: bytes {0} network bytes {1}\n", sendBytes, sendNet);
    out += orn::Format("total recv msg stats: bytes {0} network bytes {1}\n", recvBytes, recvNet);
    return out;
}

} // namespace skarn
