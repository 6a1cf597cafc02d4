// The "nameserver" lines of a resolver file's text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace camcore {

// Values of the lines starting with "nameserver", in file order, at most
// `limit` of them: blanks and tabs after the keyword skipped, each value up
// to the line end (a CR ends it too) and cut at `cut` characters.
std::vector<std::string> ResolvConfServers(const std::string& text, size_t limit, size_t cut);

}  // namespace camcore
