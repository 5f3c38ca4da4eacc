/*
 * Stresses the shared property registry from four threads, each registering the same type under
 * the same name, looking it up and building a comparer from it 200 times. Problems are counted in
 * an atomic and asserted once the threads are joined, after which the finished table is read back
 * by type.
 */
#include "framework/core/serial/PropertyTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/serial/Reverser.h"

namespace {

struct Row {
    int id = 0;
    std::string label;
};

// Classes registered and comparers built from several threads at once, as services starting on worker
// threads might: every lookup sees a whole table.
TEST(PropertyTableThreadedTest, ConcurrentRegistrationAndLookup) {
    // Since id is added before the threads start, a lookup that misses it means registering the
    // type again dropped or hid earlier entries.
    orn::PropertyTable::Register<Row>("orn.test.threaded.Row").Add("id", &Row::id);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 200; ++i) {
                orn::PropertyTable::Register<Row>("orn.test.threaded.Row")
                    .Add("label", &Row::label)
                    .AddComputed<Row>("twice", [](const Row& r) { return r.id * 2; });
                const orn::PropertyTable* table = orn::PropertyTable::FindByName("orn.test.threaded.Row");
                if (table == nullptr || !table->Find("id")) ++failures;
                orn::Reverser<Row> byId("orn.test.threaded.Row", "id", orn::ReverserInfo::Direction::ASC);
                // Ascending order on id puts t before t + 1, so the result must be negative.
                if (byId.Compare(Row{t, ""}, Row{t + 1, ""}) >= 0) ++failures;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);
    const orn::PropertyTable* table = orn::PropertyTable::FindByType(typeid(Row));
    ASSERT_NE(table, nullptr);
    const Row row{21, "x"};
    // The computed int arrives as std::int64_t: 21 * 2 = 42.
    EXPECT_EQ(std::get<std::int64_t>(table->Find("twice")(&row)), 42);
    EXPECT_EQ(std::get<std::string>(table->Find("label")(&row)), "x");
}

} // namespace
