#include "platform/work_pool.h"

#include <unistd.h>

#include <atomic>
#include <deque>
#include <thread>

namespace tolvern {
namespace {

// Threads that live as long as the program and take jobs in order; made
// on the first job.
class Pool {
  public:
    void start(std::function<void()> job) {
        {
            const std::lock_guard<std::mutex> hold(guard_);
            if (!started_) {
                started_ = true;
                for (unsigned i = 0; i < poolThreads(); ++i) {
                    try {
                        std::thread([this] { serve(); }).detach();
                        ++threads_;
                    } catch (const std::system_error&) {
                        break;  // no more threads to be had: the callers do the rest
                    }
                }
            }
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

    bool idle() {
        const std::lock_guard<std::mutex> hold(guard_);
        return jobs_.empty() && waiting_ == threads_;
    }

  private:
    [[noreturn]] void serve() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> hold(guard_);
                ++waiting_;
                ready_.wait(hold, [&] { return !jobs_.empty(); });
                --waiting_;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();  // jobs catch their own failures
        }
    }
    std::mutex guard_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    bool started_ = false;
    unsigned threads_ = 0;
    unsigned waiting_ = 0;  // threads done with their last job and its memory
};

// The pool of this process. A child made by fork() has none of its parent's
// threads, and may have copied the pool's lock while one of them held it: it
// makes a pool of its own and leaves the copy untouched.
Pool& pool() {
    struct Owned {
        Pool* pool;
        pid_t owner;
    };
    static std::atomic<Owned*> current{nullptr};
    const pid_t me = ::getpid();
    Owned* seen = current.load();
    while (!seen || seen->owner != me) {
        // Never destroyed: its threads may still wait for jobs at exit.
        auto* mine = new Owned{new Pool, me};
        if (current.compare_exchange_strong(seen, mine)) return *mine->pool;
        delete mine->pool;  // not started: no thread uses it
        delete mine;
    }
    return *seen->pool;
}

// One runTasks call: what its helpers share. A helper that starts after the
// caller has closed it touches nothing of the caller's.
struct Run {
    std::mutex guard;
    std::condition_variable idle;
    bool closed = false;
    int inside = 0;  // helpers at work
    std::atomic<qint64> next{0};
    qint64 count = 0;
    const std::function<void(qint64)>* task = nullptr;
    std::exception_ptr failure;

    // Takes tasks until none are left; a failure is kept, the rest go on.
    void work() {
        for (qint64 i; (i = next.fetch_add(1)) < count;) {
            try {
                (*task)(i);
            } catch (...) {
                const std::lock_guard<std::mutex> hold(guard);
                if (!failure) failure = std::current_exception();
            }
        }
    }
    void help() {
        {
            const std::lock_guard<std::mutex> hold(guard);
            if (closed) return;
            ++inside;
        }
        work();
        const std::lock_guard<std::mutex> hold(guard);
        if (--inside == 0) idle.notify_all();
    }
};

}  // namespace

unsigned poolThreads() {
    static const unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 16u) - 1;
    return n;
}

void runTasks(qint64 count, const std::function<void(qint64)>& task, unsigned most) {
    const qint64 helpers = std::min<qint64>({count - 1, qint64(poolThreads()), qint64(most) - 1});
    if (helpers <= 0) {
        for (qint64 i = 0; i < count; ++i) task(i);
        return;
    }
    auto run = std::make_shared<Run>();
    run->count = count;
    run->task = &task;
    for (qint64 h = 0; h < helpers; ++h) pool().start([run] { run->help(); });
    run->work();
    {
        // Helpers not yet begun stay out; those at work are waited for.
        std::unique_lock<std::mutex> hold(run->guard);
        run->closed = true;
        run->idle.wait(hold, [&] { return run->inside == 0; });
    }
    if (run->failure) std::rethrow_exception(run->failure);
}

bool poolIdle() {
    return pool().idle();
}

namespace detail {
void startOnPool(std::function<void()> job) {
    pool().start(std::move(job));
}
}  // namespace detail

}  // namespace tolvern
