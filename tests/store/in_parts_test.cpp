// Work shared among threads: the parts together cover the whole range once,
// results come back in the order of their ranges however the threads finish,
// and a part's failure reaches the caller.
#include "store/in_parts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace tolvern {
namespace {

TEST(InParts, ResultsComeInTheOrderOfTheirRanges) {
    const struct {
        qint64 count, smallest;
    } cases[] = {{0, 10}, {1, 10}, {7, 1}, {1000, 100}, {100000, 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        const auto runs = partsInOrder(
            c.count, c.smallest,
            [](qint64 begin, qint64 end) {
                // The first parts finish last.
                std::this_thread::sleep_for(std::chrono::milliseconds(begin == 0 ? 20 : 0));
                std::vector<qint64> items;
                for (qint64 i = begin; i < end; ++i) items.push_back(i);
                return items;
            },
            16);
        EXPECT_GE(runs.size(), 1u);
        EXPECT_LE(qint64(runs.size()), std::clamp<qint64>(c.count / c.smallest, 1, 16));
        std::vector<qint64> all;
        for (const auto& run : runs) all.insert(all.end(), run.begin(), run.end());
        ASSERT_EQ(qint64(all.size()), c.count);
        for (qint64 i = 0; i < c.count; ++i) ASSERT_EQ(all[size_t(i)], i);
    }
}

TEST(InParts, AFailingPartReachesTheCaller) {
    EXPECT_THROW(partsInOrder(10000, 100,
                              [](qint64 begin, qint64) {
                                  if (begin > 0) throw std::runtime_error("part failed");
                                  return begin;
                              }),
                 std::runtime_error);
}

}  // namespace
}  // namespace tolvern
