// Test seam of the timer module: the checking thread's period.
#pragma once

namespace camcore {

// Milliseconds between two checks (TIMER_CHECK_PERIOD_S * 1000 unless a test
// shortens it).
void SetTimerCheckPeriodMsForTest(int ms);

}  // namespace camcore
