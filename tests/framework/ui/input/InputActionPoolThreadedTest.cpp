#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/core/input/InputAction.h"

namespace orn::testing {
namespace {

// Records are made on one thread and may be released by whichever thread holds them last: the pool must
// hand every block to one owner at a time.
TEST(InputActionPoolThreadedTest, RecordsMadeAndReleasedAcrossThreads) {
    std::mutex mu;
    std::vector<std::shared_ptr<InputAction>> exchange;
    std::atomic<int> corrupt{0};
    auto worker = [&](int seed) {
        std::vector<std::shared_ptr<InputAction>> mine;
        for (int i = 0; i < 20000; ++i) {
            const int k = seed * 100000 + i;
            if (i % 3 == 0) {
                mine.push_back(MakeInputAction<IA_KeyDown>(k));
            } else if (i % 3 == 1) {
                mine.push_back(MakeInputAction<IA_Zoom>(static_cast<float>(k)));
            } else {
                mine.push_back(MakeInputAction<IA_TwoPointDrag>(eng::Vector2{1, 2}, eng::Vector2{3, 4},
                                                                eng::Vector2{5, 6}, eng::Vector2{7, 8}, 0.5f,
                                                                static_cast<float>(k)));
            }
            if (mine.size() >= 16) {
                std::lock_guard<std::mutex> lock(mu);
                // Leave ours for another thread to release, take theirs.
                std::swap(mine, exchange);
            }
            for (const auto& a : mine) {
                bool ok = a->id == InputActionID::IA_KEY_DOWN || a->id == InputActionID::IA_ZOOM ||
                          (a->id == InputActionID::IA_TWOPOINT_DRAG &&
                           static_cast<const IA_TwoPointDrag&>(*a).deltaPos1.y == 8.0f);
                if (!ok) ++corrupt;
            }
            if (i % 7 == 0) mine.clear();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(worker, t);
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(corrupt.load(), 0);
    const std::size_t reserved = input_pool::ReservedBlocks();
    exchange.clear();
    // Released blocks are reused, not drawn again.
    std::vector<std::shared_ptr<InputAction>> again;
    for (int i = 0; i < 32; ++i)
        again.push_back(MakeInputAction<IA_KeyUp>(i));
    EXPECT_EQ(input_pool::ReservedBlocks(), reserved);
}

} // namespace
} // namespace orn::testing
