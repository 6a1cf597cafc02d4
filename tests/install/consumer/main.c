/* A firmware program written in C, built against an installed camcore. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <camcore/config.h>
#include <camcore/diag.h>
#include <camcore/util.h>

static int failures;

/* Counts a failure and carries on, so one run reports every failed check. */
static void check(int ok, const char* what)
{
    if (!ok) {
        fprintf(stderr, "consumer: %s failed\n", what);
        failures++;
    }
}

int main(void)
{
    uint32_t first = GetCurrentTimeStamp();
    uint64_t wide = GetCurrentTimeStamp_u64();
    uint32_t second = GetCurrentTimeStamp();
    /* Unsigned subtraction survives a counter wrap: 5 - 0xFFFFFFFB is 10. A step backwards gives a
       huge value and fails. */
    check((uint32_t)(second - first) < 60000u, "GetCurrentTimeStamp moves forward");
    check(wide != 0, "GetCurrentTimeStamp_u64");

    debug_setlevel(DEBUG_LEVEL_ERROR | DEBUG_LEVEL_INFO);
    check(debug_getlevel() == (DEBUG_LEVEL_ERROR | DEBUG_LEVEL_INFO), "debug_setlevel");
    debug_setlevel(0);
    /* With level 0 set, the message is filtered out and the call returns 0. */
    check(DebugPrint(DEBUG_LEVEL_ERROR, DEBUG_WAY_ALL, "filtered %d\n", 1) == 0, "DebugPrint");

    check(GetCrcValue("abc", 3) == 0x352441C2u, "GetCrcValue");

    /* Pins the structure size as a C compiler lays it out; adding a field must update this number. */
    check(sizeof(GlobalConfig) == 30640, "sizeof(GlobalConfig)");
    check(strcmp(CONFIG_FILE_PATH(), "/mnt/nand/config.xml") == 0, "CONFIG_FILE_PATH");

    if (failures == 0)
        printf("consumer ok\n");
    return failures == 0 ? 0 : 1;
}
