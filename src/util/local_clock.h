// The local wall time for the arming checks, with a seam for tests.
#pragma once

#include <time.h>

namespace camcore {

// The local time now; false when it cannot be read.
bool LocalNow(struct tm* out);

// Makes LocalNow answer with fn (null: the system clock again).
using LocalNowFn = bool (*)(struct tm* out);
void SetLocalNowForTest(LocalNowFn fn);

}  // namespace camcore
