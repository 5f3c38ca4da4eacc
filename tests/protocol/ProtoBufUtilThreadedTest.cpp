// Encoding and decoding from several threads at once, each on its own messages: the per-type strip plans are
// built and read concurrently.
#include "framework/core/serial/ProtoBufUtil.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "protocol/login.pb.h"
#include "protocol/stage_setup.pb.h"
#include "protocol/stage_update.pb.h"

namespace {

using orn::ProtoBufUtil;

// Four threads each run 200 rounds of encoding and decoding on messages local to the round, so
// ProtoBufUtil's own state is all they share. Failed checks are only counted inside the threads
// and asserted per thread after the join.
TEST(ProtoBufUtilThreaded, ConcurrentEncodeAndDecodeGiveTheSameBytes) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // Sized before any thread starts, so the captured reference never meets a reallocation. Each
    // thread writes its own element only, which is why no lock or atomic is needed.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &mismatches] {
            for (int i = 0; i < kRounds; ++i) {
                proto::SCBattleUpdate u;
                u.add_hurt()->set_actorid(t);
                u.add_hurt()->set_totalhp(i);
                u.mutable_paintmatch()->add_tiles()->set_x(0);
                const auto bytes = ProtoBufUtil::Serialize(static_cast<const google::protobuf::Message&>(u));
                auto back = ProtoBufUtil::Deserialize<proto::SCBattleUpdate>(bytes);
                // A failed decode counts as one mismatch and short-circuits before the
                // dereference.
                if (!back || ProtoBufUtil::Serialize(*back) != bytes) ++mismatches[t];

                proto::CSBattleActorMoveOperation op;
                // Alternates between 0 and 1: a zero component must still encode to the same 12
                // bytes as a non-zero one.
                op.mutable_dir()->set_y(static_cast<float>(i % 2));
                if (ProtoBufUtil::Serialize(op).size() != 12) ++mismatches[t];

                proto::AuthUserLoginResult login;
                // The value is false in odd rounds, and the entry must still be there after
                // decoding.
                login.add_tutorial()->set_value(i % 2 == 0);
                auto l =
                    ProtoBufUtil::Deserialize<proto::AuthUserLoginResult>(ProtoBufUtil::Serialize(login));
                if (!l || l->tutorial_size() != 1) ++mismatches[t];
            }
        });
    }
    // The counters may be read only after every thread has been joined.
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

} // namespace
