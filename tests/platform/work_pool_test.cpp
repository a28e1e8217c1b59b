// Work shared among threads: the parts together cover the whole range once,
// results come back in the order of their ranges however the threads finish,
// and a part's failure reaches the caller only once no thread still works on
// what the caller gave it.
#include "platform/work_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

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

TEST(InParts, AFailureReachesTheCallerOnlyOnceEveryPartHasEnded) {
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> running{0}, ended{0};
        try {
            runTasks(
                8,
                [&](qint64 i) {
                    ++running;
                    if (i == 0) {
                        --running;
                        throw std::runtime_error("the first fails at once");
                    }
                    // The others are still at work when the failure is thrown.
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    ++ended;
                    --running;
                },
                8);
            ADD_FAILURE() << "the failure was not passed on";
        } catch (const std::runtime_error&) {
            EXPECT_EQ(running.load(), 0) << "a task still ran as the caller unwound";
            EXPECT_EQ(ended.load(), 7) << "the other tasks ran to their end";
        }
    }
}

TEST(InParts, WorkInsideThePoolSharesItWithoutWaitingOnIt) {
    // Every pool thread busy with work that itself shares work out: each
    // does what the pool cannot take, so none waits for ever.
    std::atomic<qint64> sum{0};
    runTasks(
        64,
        [&](qint64) {
            inParts(
                1000, 10, [&](qint64 begin, qint64 end) { sum += end - begin; }, 16);
        },
        16);
    EXPECT_EQ(sum.load(), 64 * 1000);
}

TEST(PoolTask, GivesItsResultOrItsFailureAndIsWaitedForWhenDropped) {
    PoolTask<int> answer([] { return 42; });
    EXPECT_EQ(answer.get(), 42);
    PoolTask<void> failing([] { throw std::runtime_error("failed ahead"); });
    EXPECT_THROW(failing.get(), std::runtime_error);

    std::atomic<bool> done{false};
    {
        PoolTask<void> slow([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        });
    }
    EXPECT_TRUE(done.load()) << "the destructor waits for the work";
}

// Idle only while no pool thread runs a job: what a test checks before it forks.
TEST(PoolIdle, FalseWhileAJobRunsTrueOnceEveryThreadWaitsAgain) {
    // Returns as soon as `holds` does, or false after `limit`.
    const auto within = [](std::chrono::milliseconds limit, const auto& holds) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!holds() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return bool(holds());
    };
    std::atomic<bool> began{false}, release{false};
    std::thread caller([&] {
        inParts(poolThreads() + 1, 1, [&](qint64, qint64) {
            began = true;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    });
    const bool running = within(std::chrono::minutes(1), [&] { return began.load(); });
    EXPECT_TRUE(running);
    EXPECT_FALSE(poolIdle());
    // A pool thread holding its part keeps the pool busy however long it is waited for.
    EXPECT_FALSE(within(std::chrono::milliseconds(50), [] { return poolIdle(); }));
    release = true;
    caller.join();
    EXPECT_TRUE(within(std::chrono::minutes(1), [] { return poolIdle(); }));
}

}  // namespace
}  // namespace tolvern
