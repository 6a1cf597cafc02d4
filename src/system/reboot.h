// Reboot sequence internals shared with the tests.
#pragma once

namespace camcore {

// Sleeps the given seconds for the reboot sequences; a hook returning false
// ends a delayed-reboot thread there (tests stop the safety net that way).
using RebootSleep = bool (*)(unsigned seconds);
void SetRebootSleep(RebootSleep sleep);  // null: the real sleep

}  // namespace camcore
