#pragma once
// Long runs of independent work (a pass over 100,000 records, a check of
// 10,000 rows) shared among a few threads: the machine has the cores, and
// the user waits for the whole run.

#include <QtGlobal>
#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tolvern {

// Calls part(begin, end) for consecutive ranges that together cover 0 to
// count, each on its own thread (this one takes the first), with at least
// `smallest` items a range and at most `most` ranges (and cores). Returns
// once every part has, rethrowing the first exception a part threw.
template <typename Part>
void inParts(qint64 count, qint64 smallest, const Part& part, unsigned most = 8) {
    const qint64 parts =
        std::clamp<qint64>(count / std::max<qint64>(1, smallest), 1,
                           std::max(1u, std::min(most, std::thread::hardware_concurrency())));
    std::vector<std::exception_ptr> failures(static_cast<size_t>(parts));
    auto run = [&](qint64 p) {
        try {
            part(count * p / parts, count * (p + 1) / parts);
        } catch (...) {
            failures[size_t(p)] = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    try {
        for (qint64 p = 1; p < parts; ++p) helpers.emplace_back(run, p);
    } catch (const std::system_error&) {
        // No more threads to be had: this one does the rest.
    }
    run(0);
    for (qint64 p = qint64(helpers.size()) + 1; p < parts; ++p) run(p);
    for (std::thread& h : helpers) h.join();
    for (const std::exception_ptr& f : failures)
        if (f) std::rethrow_exception(f);
}

// The same where each part makes a result: the results, in the order of
// their ranges.
template <typename Part>
auto partsInOrder(qint64 count, qint64 smallest, const Part& part, unsigned most = 8) {
    using Result = decltype(part(qint64(), qint64()));
    std::vector<std::pair<qint64, Result>> done;
    std::mutex doneGuard;
    inParts(
        count, smallest,
        [&](qint64 begin, qint64 end) {
            Result result = part(begin, end);
            const std::lock_guard<std::mutex> hold(doneGuard);
            done.emplace_back(begin, std::move(result));
        },
        most);
    std::sort(done.begin(), done.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Result> results;
    results.reserve(done.size());
    for (auto& d : done) results.push_back(std::move(d.second));
    return results;
}

}  // namespace tolvern
