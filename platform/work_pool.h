#pragma once
// The one way the program shares work among threads: a pool of threads kept
// for the whole run (starting threads anew for each piece costs a good part
// of what they save), used by long runs of independent work (a pass over
// 100,000 records, a check of 10,000 rows, a sort of a million list lines)
// and by work started ahead (icons drawn while the frame is built, a book's
// keys read while a CSV file is read).
//
// Exception-safe: a call returns, or passes a failure on, only once every
// thread has stopped using what the caller gave it.

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tolvern {

// How many threads the pool has besides the caller's (the cores less one,
// between 1 and 15).
unsigned poolThreads();

// True when no job waits and every pool thread waits for one, done with the
// last and its memory. A fork() made then copies no lock that a pool thread
// holds (the sanitizers' allocator does not guard itself against a fork).
bool poolIdle();

// Calls task(i) for every i below count, at most `most` at a time, on the
// pool's threads and this one. Returns once every call has ended, then
// rethrows the first exception a call threw (the others run to their end
// first). Tasks that pool threads have not begun when this thread runs out
// of work are done here, so a call from inside a pool thread never waits
// on the pool.
void runTasks(qint64 count, const std::function<void(qint64)>& task, unsigned most = 16);

// Calls part(begin, end) for consecutive ranges that together cover 0 to
// count, with at least `smallest` items a range and at most `most` ranges
// (and threads). Returns and fails as runTasks does.
template <typename Part>
void inParts(qint64 count, qint64 smallest, const Part& part, unsigned most = 8) {
    const qint64 parts = std::clamp<qint64>(count / std::max<qint64>(1, smallest), 1,
                                            std::max(1u, std::min(most, poolThreads() + 1)));
    if (parts == 1) return part(0, count);
    runTasks(
        parts, [&](qint64 p) { part(count * p / parts, count * (p + 1) / parts); }, most);
}

// The same where each part makes a result: the results, in the order of
// their ranges.
template <typename Part>
auto partsInOrder(qint64 count, qint64 smallest, const Part& part, unsigned most = 8) {
    using Result = decltype(part(qint64(), qint64()));
    const qint64 parts = std::clamp<qint64>(count / std::max<qint64>(1, smallest), 1,
                                            std::max(1u, std::min(most, poolThreads() + 1)));
    std::vector<std::optional<Result>> done(static_cast<size_t>(parts));
    runTasks(
        parts,
        [&](qint64 p) {
            done[size_t(p)].emplace(part(count * p / parts, count * (p + 1) / parts));
        },
        most);
    std::vector<Result> results;
    results.reserve(done.size());
    for (auto& d : done) results.push_back(std::move(*d));
    return results;
}

namespace detail {
// Runs job on a pool thread some time from now.
void startOnPool(std::function<void()> job);
}  // namespace detail

// Work started ahead on the pool. get() waits for its result (doing the
// work on this thread if no pool thread has begun it) and rethrows its
// failure; the destructor waits too, so the work never outlives what it
// refers to.
template <typename Result>
class PoolTask {
  public:
    PoolTask() = default;
    template <typename Work>
    explicit PoolTask(Work work) : state_(std::make_shared<State>()) {
        state_->work = std::move(work);
        detail::startOnPool([state = state_] { state->run(); });
    }
    PoolTask(PoolTask&&) noexcept = default;
    PoolTask& operator=(PoolTask&& other) noexcept {
        if (this != &other) {
            wait();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~PoolTask() { wait(); }

    bool valid() const { return state_ != nullptr; }
    // Waits until the work is done; its failure stays for get().
    void wait() {
        if (!state_) return;
        state_->run();
        std::unique_lock<std::mutex> hold(state_->guard);
        state_->finished.wait(hold, [&] { return state_->done; });
    }
    // Whether a thread has begun the work (it may be done).
    bool begun() {
        if (!state_) return true;
        const std::lock_guard<std::mutex> hold(state_->guard);
        return state_->begun;
    }
    // Waits at most `most` for the work to end, leaving it to the pool (so a
    // caller can show how far it is); whether it has ended.
    bool waitFor(std::chrono::milliseconds most) {
        if (!state_) return true;
        std::unique_lock<std::mutex> hold(state_->guard);
        return state_->finished.wait_for(hold, most, [&] { return state_->done; });
    }
    Result get() {
        wait();
        const std::shared_ptr<State> state = std::move(state_);
        if (state->failure) std::rethrow_exception(state->failure);
        if constexpr (!std::is_void_v<Result>) return std::move(*state->result);
    }

  private:
    struct Nothing {};
    using Stored = std::conditional_t<std::is_void_v<Result>, Nothing, Result>;
    struct State {
        std::mutex guard;
        std::condition_variable finished;
        bool begun = false, done = false;
        std::function<Result()> work;
        std::optional<Stored> result;
        std::exception_ptr failure;
        // Does the work unless another thread has begun it.
        void run() {
            {
                const std::lock_guard<std::mutex> hold(guard);
                if (begun) return;
                begun = true;
            }
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    result.emplace();
                } else {
                    result.emplace(work());
                }
            } catch (...) {
                failure = std::current_exception();
            }
            work = nullptr;
            const std::lock_guard<std::mutex> hold(guard);
            done = true;
            finished.notify_all();
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace tolvern
