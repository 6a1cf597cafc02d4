// Pieces of the GPIO channels shared by its files.
#pragma once

#include "camcore/hwio.h"

namespace camcore {

// The IO table selection: runs once per process (later calls return at once).
void IoArraySelect();

// Writes the text to a sysfs file, whole; false when it cannot be opened
// or written.
bool WriteSysfsText(const char* path, const char* text);

}  // namespace camcore
