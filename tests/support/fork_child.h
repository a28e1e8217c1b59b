#pragma once
// fork() for a child that goes on to run the program's code. It waits until
// the work pool's threads have let go of their last job: a thread still
// freeing one when the fork comes leaves the sanitizers' allocator locked in
// the child for good (glibc's own malloc guards itself, that one does not).

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/work_pool.h"

namespace tolvern::test {

inline pid_t forkWithPoolIdle() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!poolIdle() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return ::fork();
}

}  // namespace tolvern::test
