// The device type name line of the device type file.
#pragma once

#include <string>

namespace camcore {

enum class NameLine { kOk, kEmpty, kTooLong, kMalformed };

// The name is the first line of `head` without trailing blanks, CR or tabs,
// at most `max_len` characters of printable text without '/'.  `cut` says
// that `head` filled the read (the file may go on).
NameLine ParseDeviceTypeName(const std::string& head, bool cut, size_t max_len, std::string& name);

}  // namespace camcore
