// Storage device internals shared with the tests.
#pragma once

#include <string>
#include <vector>

namespace camcore {

// One line of /proc/partitions: the device name and its 1 KiB blocks.
struct PartitionLine {
    std::string name;
    unsigned long long blocks = 0;
};
// The lines of a /proc/partitions text that have four fields (the header
// and blank lines have not).
std::vector<PartitionLine> ParsePartitions(const std::string& text);

}  // namespace camcore
