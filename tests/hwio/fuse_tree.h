// A small FUSE file system served by a thread of the test process, so that
// the stand-in hardware answers each read and write of the library as it
// happens (sysfs attributes are not plain files).
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace camtest {

class FuseTree {
  public:
    struct Node {
        uint64_t id = 0;
        bool dir = false;
        mode_t mode = 0644;
    };
    virtual ~FuseTree() = default;

    // Mounts the tree on the directory and starts serving; false (with the
    // reason in *why) when /dev/fuse or the mount is refused.
    bool MountAt(const std::string& target, std::string* why);

  protected:
    static constexpr uint64_t kRoot = 1;
    // The node called name in the directory parent.
    virtual bool Lookup(uint64_t parent, const std::string& name, Node* out) = 0;
    virtual bool Stat(uint64_t id, Node* out) = 0;
    virtual std::vector<std::pair<std::string, Node>> List(uint64_t dir) = 0;
    // The whole text of a file, or -errno.
    virtual int Read(uint64_t id, std::string* out) = 0;
    // One write() of the caller (the offset does not count, as for sysfs
    // attributes): 0 or -errno.
    virtual int Write(uint64_t id, const std::string& data) = 0;

  private:
    void Serve();
    int fd_ = -1;
    std::thread thread_;
};

}  // namespace camtest
