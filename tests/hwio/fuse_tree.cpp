// The FUSE protocol, only as far as a sysfs-like tree of small files needs.
#include "fuse_tree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fuse.h>
#include <stdio.h>
#include <string.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>

namespace camtest {

namespace {

// Answers the kernel's FUSE requests from a detached thread, so that reads and writes of the
// mounted files arrive at the virtual calls of the derived tree. MountAt starts Serve before it
// touches the mount, because stat and open there wait for replies from that thread. Serve takes
// one request at a time, switches on its opcode and sends a header with any payload, except where
// the protocol wants no reply. A forked keeper process aborts the connection when the thread that
// mounted the tree ends.
constexpr size_t kBufferSize = 256 * 1024;
// A file of the root that every tree has, opened once to settle flushes.
constexpr char kProbeName[] = ".camcore-probe";
// This is 0xFFFFFFFFFFFFFFFE. Serve handles this id itself in lookup, attributes, open and read,
// so a derived tree must not give it to a node of its own.
constexpr uint64_t kProbe = ~uint64_t{1};
constexpr char kConnections[] = "/sys/fs/fuse/connections";

// The server is a thread of the process that uses the tree, so nothing may
// wait on it while the process ends: the kernel sends FLUSH on every close
// (answered ENOSYS once, it stops), and a request caught in flight when
// the server thread dies is ended by a small keeper process that aborts the
// connection once the test's main thread is gone.
void StartKeeper(dev_t dev) {
    if (access(kConnections, F_OK) != 0) return;
    char abort_path[96];
    snprintf(abort_path, sizeof abort_path, "%s/%u/abort", kConnections, minor(dev));
    if (access(abort_path, F_OK) != 0) {
        // The control file system may not be mounted yet. If the abort file is still absent after
        // this attempt, the tree works without a keeper.
        mount("fusectl", kConnections, "fusectl", 0, nullptr);
        if (access(abort_path, F_OK) != 0) return;
    }
    sigset_t usr1;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    sigset_t old;
    // Blocked before the fork so that the child inherits the mask. Otherwise a signal arriving
    // before sigwait would kill the keeper by its default action, and the abort would not be
    // written.
    pthread_sigmask(SIG_BLOCK, &usr1, &old);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        // An inherited copy of the /dev/fuse descriptor would keep the connection open after the
        // test process has gone.
        for (int fd = 3; fd < 1024; ++fd) close(fd);
        prctl(PR_SET_PDEATHSIG, SIGUSR1);
        // The death signal covers only a parent that ends after prctl. If it ended earlier,
        // getppid differs, and the keeper goes straight on to the abort instead of waiting for a
        // signal that will not come.
        if (getppid() == parent) {
            int sig = 0;
            sigwait(&usr1, &sig);
        }
        int fd = open(abort_path, O_WRONLY);
        if (fd >= 0 && write(fd, "1", 1) < 0) { /* nothing more to do */ }
        _exit(0);
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

void FillAttr(const FuseTree::Node& n, struct fuse_attr* a) {
    memset(a, 0, sizeof *a);
    a->ino = n.id;
    a->mode = (n.dir ? S_IFDIR : S_IFREG) | n.mode;
    a->nlink = n.dir ? 2 : 1;
    // Files report 4096 bytes whatever they hold, much as sysfs attributes do; the true length
    // shows only when a read returns less.
    a->size = n.dir ? 0 : 4096;
    a->blksize = 4096;
}

}  // namespace

bool FuseTree::MountAt(const std::string& target, std::string* why) {
    fd_ = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        *why = std::string("/dev/fuse: ") + strerror(errno);
        return false;
    }
    char opts[128];
    snprintf(opts, sizeof opts, "fd=%d,rootmode=40755,user_id=0,group_id=0,allow_other", fd_);
    if (mount("camcore-standin", target.c_str(), "fuse", MS_NOSUID | MS_NODEV, opts) != 0) {
        *why = "mount " + target + ": " + strerror(errno);
        close(fd_);
        fd_ = -1;
        return false;
    }
    // Served until the process ends: the library keeps value files open.
    thread_ = std::thread([this] { Serve(); });
    // Destroying a std::thread that is still joinable ends the program, so it is detached. The
    // thread keeps using this object, which must therefore live as long as the mount is served.
    thread_.detach();
    struct stat st;
    // The minor number of st_dev names the connection's directory under the control file system,
    // which is how the keeper finds its abort file.
    if (stat(target.c_str(), &st) == 0) StartKeeper(st.st_dev);
    const int probe = open((target + "/" + kProbeName).c_str(), O_RDONLY | O_CLOEXEC);
    if (probe >= 0) close(probe);
    return true;
}

void FuseTree::Serve() {
    std::vector<char> buf(kBufferSize);
    uint32_t minor = FUSE_KERNEL_MINOR_VERSION;
    for (;;) {
        const ssize_t n = read(fd_, buf.data(), buf.size());
        if (n < 0) {
            // ENOENT here means that the request was withdrawn before it could be read, so the
            // loop simply takes the next one.
            if (errno == EINTR || errno == ENOENT || errno == EAGAIN) continue;
            return;  // ENODEV: unmounted
        }
        if (static_cast<size_t>(n) < sizeof(fuse_in_header)) continue;
        const auto* in = reinterpret_cast<const fuse_in_header*>(buf.data());
        const char* arg = buf.data() + sizeof(fuse_in_header);
        std::string out;
        int error = 0;
        bool reply = true;
        auto put = [&out](const void* p, size_t len) { out.append(static_cast<const char*>(p), len); };

        switch (in->opcode) {
        case FUSE_INIT: {
            const auto* init = reinterpret_cast<const fuse_init_in*>(arg);
            // Settles on the lower of the two minor versions, so neither side uses something the
            // other does not know.
            minor = std::min<uint32_t>(init->minor, FUSE_KERNEL_MINOR_VERSION);
            fuse_init_out o;
            memset(&o, 0, sizeof o);
            o.major = FUSE_KERNEL_VERSION;
            o.minor = minor;
            o.max_readahead = init->max_readahead;
            o.max_background = 16;
            o.congestion_threshold = 12;
            // One write request carries at most 64 KiB of data, which fits with its headers into
            // the 256 KiB buffer.
            o.max_write = 64 * 1024;
            o.time_gran = 1;
            put(&o, sizeof o);
            break;
        }
        case FUSE_LOOKUP: {
            Node node;
            if (in->nodeid == kRoot && strcmp(arg, kProbeName) == 0) {
                node = Node{kProbe, false, 0444};
            } else if (!Lookup(in->nodeid, std::string(arg), &node)) {
                error = -ENOENT;
                break;
            }
            fuse_entry_out o;
            memset(&o, 0, sizeof o);
            o.nodeid = node.id;
            FillAttr(node, &o.attr);  // no caching: export makes new nodes
            put(&o, sizeof o);
            break;
        }
        case FUSE_GETATTR:
        case FUSE_SETATTR: {
            Node node;
            if (in->nodeid == kProbe) {
                node = Node{kProbe, false, 0444};
            } else if (!Stat(in->nodeid, &node)) {
                error = -ENOENT;
                break;
            }
            fuse_attr_out o;
            memset(&o, 0, sizeof o);
            FillAttr(node, &o.attr);
            put(&o, sizeof o);
            break;
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            Node node;
            if (in->nodeid != kProbe && !Stat(in->nodeid, &node)) {
                error = -ENOENT;
                break;
            }
            fuse_open_out o;
            memset(&o, 0, sizeof o);
            // Every read and write reaches the stand-in.
            if (in->opcode == FUSE_OPEN) o.open_flags = FOPEN_DIRECT_IO;
            put(&o, sizeof o);
            break;
        }
        case FUSE_READ: {
            const auto* r = reinterpret_cast<const fuse_read_in*>(arg);
            std::string text;
            error = in->nodeid == kProbe ? 0 : Read(in->nodeid, &text);
            // An offset at or past the end leaves the reply empty, which the caller sees as end of
            // file. For the text "1\n", a read at offset 0 returns 2 bytes and the next, at offset
            // 2, returns none. Read runs for both, so the text may change in between.
            if (error == 0 && r->offset < text.size())
                out = text.substr(r->offset, std::min<size_t>(r->size, text.size() - r->offset));
            break;
        }
        case FUSE_WRITE: {
            const auto* w = reinterpret_cast<const fuse_write_in*>(arg);
            const std::string data(arg + sizeof(fuse_write_in), w->size);
            error = Write(in->nodeid, data);
            if (error == 0) {
                fuse_write_out o;
                memset(&o, 0, sizeof o);
                o.size = w->size;
                put(&o, sizeof o);
            }
            break;
        }
        case FUSE_READDIR: {
            const auto* r = reinterpret_cast<const fuse_read_in*>(arg);
            std::vector<std::pair<std::string, Node>> entries = List(in->nodeid);
            // The offset is the index of the next entry, as handed out in d->off. List is called
            // afresh for each request, so its order must stay the same between calls, or entries
            // would be skipped or repeated.
            for (size_t i = r->offset; i < entries.size(); ++i) {
                const std::string& name = entries[i].first;
                // Each record is padded to a multiple of 8 bytes: the name starts at byte 24, so a
                // name of 5 characters takes 32 bytes, not 29.
                const size_t len = FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size());
                // Records are not split; one that does not fit waits for the next request. An
                // empty reply ends the listing.
                if (out.size() + len > r->size) break;
                std::string ent(len, '\0');
                auto* d = reinterpret_cast<fuse_dirent*>(&ent[0]);
                d->ino = entries[i].second.id;
                d->off = i + 1;
                d->namelen = static_cast<uint32_t>(name.size());
                d->type = entries[i].second.dir ? DT_DIR : DT_REG;
                memcpy(&ent[FUSE_NAME_OFFSET], name.data(), name.size());
                out += ent;
            }
            break;
        }
        case FUSE_STATFS: {
            fuse_statfs_out o;
            memset(&o, 0, sizeof o);
            o.st.bsize = 4096;
            o.st.namelen = 255;
            o.st.frsize = 4096;
            put(&o, sizeof o);
            break;
        }
        case FUSE_FLUSH: error = -ENOSYS; break;
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FSYNC:
        case FUSE_FSYNCDIR:
        case FUSE_ACCESS: break;
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        // The kernel expects no answer to these. An interrupted request is still completed and
        // answered in the normal way.
        case FUSE_INTERRUPT: reply = false; break;
        case FUSE_GETXATTR:
        case FUSE_LISTXATTR: error = -ENODATA; break;
        case FUSE_MKNOD:
        case FUSE_MKDIR:
        case FUSE_CREATE:
        case FUSE_UNLINK:
        case FUSE_RMDIR:
        case FUSE_RENAME:
        case FUSE_RENAME2:
        case FUSE_SYMLINK:
        case FUSE_LINK: error = -EPERM; break;
        default: error = -ENOSYS; break;
        }
        if (!reply) continue;
        fuse_out_header h;
        h.unique = in->unique;
        h.error = error;
        // The kernel refuses an error reply that carries a payload, so an error goes out as the
        // bare header.
        if (error != 0) out.clear();
        h.len = static_cast<uint32_t>(sizeof h + out.size());
        // Header and payload are joined because the kernel takes each write on the device as one
        // complete reply.
        std::string msg(reinterpret_cast<const char*>(&h), sizeof h);
        msg += out;
        if (write(fd_, msg.data(), msg.size()) < 0) { /* the caller was interrupted */ }
    }
}

}  // namespace camtest
