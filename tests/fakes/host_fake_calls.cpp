/* host_fake_calls.cpp: the plain wrapper of every host call host_calls.h lists: a call that
   can fail counts towards the n-th and then returns its row's failure, an answer passes
   through. They are weak, so that host_fake.cpp's own wrapper of a call that does more
   stands in their place. */
#include "platform/host.h"
#include "tests/fakes/fakes.h"

extern "C" {

#define HOST_CALL(result, name, parameters, arguments, failed) \
    result __real_##name parameters; \
    __attribute__((weak)) result __wrap_##name parameters \
    { \
        return FakeHostCallFails(#name) ? failed : __real_##name arguments; \
    }
// Asking who a file is, what a character is or what the clock says changes nothing and
// cannot fail, so it takes no part in the failure count.
#define HOST_ANSWER(result, name, parameters, arguments) \
    result __real_##name parameters; \
    __attribute__((weak)) result __wrap_##name parameters \
    { \
        return __real_##name arguments; \
    }
#include "platform/host_calls.h"
#undef HOST_CALL
#undef HOST_ANSWER

}
