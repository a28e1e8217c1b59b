#pragma once
// One piece of long work reported to the platform: begun when made, ended
// when destroyed (also when the work ends by an exception), and its steps
// passed on about a thousand times over the whole work, so that a loop may
// call step() for every record at little cost.

#include <algorithm>

#include "platform/platform.h"

namespace tolvern {

class LongWork {
  public:
    LongWork(Platform& platform, const QString& what, qint64 total)
        : platform_(platform), stride_(std::max<qint64>(1, total / 1000)) {
        platform_.beginLongWork(what, total);
    }
    ~LongWork() { platform_.endLongWork(); }
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    void step(qint64 done) {
        if (done - reported_ < stride_) return;
        reported_ = done;
        platform_.longWorkStep(done);
    }

  private:
    Platform& platform_;
    qint64 stride_;
    qint64 reported_ = 0;
};

}  // namespace tolvern
