// Placeholder until the diagnostic print lands.
#include "camcore/diag.h"
#include <cstdarg>
#include <cstdio>
extern "C" int DebugPrint(unsigned, int, const char* format, ...) {
    va_list ap; va_start(ap, format); vprintf(format, ap); va_end(ap); return 0;
}
