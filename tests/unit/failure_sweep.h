/* failure_sweep.h: makes each host call of an operation fail in turn, counting down as
   SQLite's tests do: the first call in the first run, the second in the second, and so on,
   until a run makes fewer calls than n and so runs without a failure. */
#ifndef PACKWRIGHT_FAILURE_SWEEP_H
#define PACKWRIGHT_FAILURE_SWEEP_H

#include <functional>

#include "text/message_log.h"
#include "tests/fakes/fakes.h"

namespace testing_support {

// Makes each host call of `operation` fail in turn, from the first until one past the last,
// and hands each outcome to `check` (the call's number, the result, whether a call failed).
// `arrange` runs before each attempt, and the message log is cleared after it. With
// `persist`, every call after the failing one fails as well.
inline void FailEachCallInTurn(const std::function<void()> &arrange, const std::function<int()> &operation,
                               const std::function<void(int, int, bool)> &check, bool persist = false)
{
    for (int n = 1;; ++n) {
        arrange();
        ClearMessageLog();
        FakeHostFailCall(n, persist);
        int result = operation();
        bool fired = g_fakeHostFailures > 0;
        FakeHostFailCall(0);
        check(n, result, fired);
        if (!fired)
            break;
    }
}

}  // namespace testing_support

#endif
