// The shared configuration segment on a private device: creation, the
// publishing handshake between the system server and a reader, and a foreign
// segment of the wrong size under the same key.
#include "camcore/config.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/mount.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/document_support.h"

namespace {

key_t ConfigKey() {
    return ftok("/opt/ch", 22);
}

struct SegmentInfo {
    int id = -1;
    size_t size = 0;
    unsigned mode = 0;
};

SegmentInfo LookUp() {
    SegmentInfo info;
    info.id = shmget(ConfigKey(), 0, 0);
    struct shmid_ds ds;
    if (info.id >= 0 && shmctl(info.id, IPC_STAT, &ds) == 0) {
        info.size = ds.shm_segsz;
        info.mode = ds.shm_perm.mode & 0777;
    }
    return info;
}

bool AllZero(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i)
        if (b[i] != 0) return false;
    return true;
}

// Whether the pipe has something to read within ms milliseconds.
bool Readable(int fd, int ms) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

// Whether said holds the attach report of GetShmConfigPtr for this process
// and segment: "pid %u %s shared memory id: %d, shmAddr=%#x, key=%#x\n\n".
bool AttachReported(const std::string& said, const char* how, int id) {
    const std::string head = "pid " + std::to_string(getpid()) + " " + how + " shared memory id: " +
                             std::to_string(id) + ", shmAddr=0x";
    char key[16];
    snprintf(key, sizeof key, "%#x", static_cast<unsigned>(ConfigKey()));
    for (size_t at = doctest::SaidBy(said, "GetShmConfigPtr", head); at != std::string::npos;
         at = doctest::SaidBy(said, "GetShmConfigPtr", head, at + 1)) {
        size_t p = said.find(head, at) + head.size();
        const size_t digits = p;
        while (p < said.size() && isxdigit(static_cast<unsigned char>(said[p])) && !isupper(said[p])) ++p;
        const std::string tail = std::string(", key=") + key + "\n\n";
        if (p > digits && said.compare(p, tail.size(), tail) == 0) return true;
    }
    return false;
}

// What the reader child reports once GetShmConfig returned.
struct ReaderReport {
    int64_t config_minus_base;
    uint32_t ready_word;
    char version[CONFIG_VERSION_LEN];
    int32_t lan_mtu;
};

TEST(ShmConfig, CreateOnAFreshDeviceGivesAZeroAreaAndMakesTheSegment) {
    ASSERT_EQ(LookUp().id, -1) << "the private device starts without the segment";

    GlobalConfig* config = nullptr;
    const std::string said = doctest::Said([&] { config = CreateShmConfig(); });
    ASSERT_NE(config, nullptr);
    void* base = GetShmConfigPtr();
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(reinterpret_cast<char*>(config) - static_cast<char*>(base), 1024);
    EXPECT_TRUE(AttachReported(said, "create", LookUp().id)) << said;
    EXPECT_EQ(doctest::Said([] { GetShmConfigPtr(); }), "") << "later calls only return the address";
    EXPECT_TRUE(AllZero(base, SHM_CONFIG_SIZE)) << "ready word, reserved bytes and record all zero";

    const SegmentInfo info = LookUp();
    ASSERT_GE(info.id, 0);
    EXPECT_EQ(info.size, 31744u);
    EXPECT_EQ(info.mode, 0660u);

    // Later calls reuse the attachment.
    EXPECT_EQ(GetShmConfigPtr(), base);
    EXPECT_EQ(CreateShmConfig(), config);

    // The whole record and the reserved tail are usable.
    memset(config, 0x5A, sizeof *config);
    memset(reinterpret_cast<char*>(config) + sizeof *config, 0, SHM_CONFIG_SIZE - 1024 - sizeof *config);
    EXPECT_EQ(*static_cast<uint32_t*>(base), 0u);
}

TEST(ShmConfig, ReaderWaitsUntilTheServerPublishes) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A reader process that starts before the system server.
        close(fds[0]);
        GlobalConfig* config = GetShmConfig();
        ReaderReport r{};
        if (config != nullptr) {
            char* base = static_cast<char*>(GetShmConfigPtr());
            r.config_minus_base = reinterpret_cast<char*>(config) - base;
            r.ready_word = *reinterpret_cast<uint32_t*>(base);
            memcpy(r.version, config->ConfigVersion, sizeof r.version);
            r.lan_mtu = static_cast<int32_t>(config->network_config.lan_config.MTU);
        } else {
            r.config_minus_base = -1;
        }
        const ssize_t n = write(fds[1], &r, sizeof r);
        _exit(n == static_cast<ssize_t>(sizeof r) ? 0 : 1);
    }
    close(fds[1]);

    // The system server fills the configuration before publishing it.
    GlobalConfig* config = CreateShmConfig();
    ASSERT_NE(config, nullptr);
    strcpy(config->ConfigVersion, "2.1.7");
    config->network_config.lan_config.MTU = 1400;
    EXPECT_FALSE(Readable(fds[0], 300)) << "GetShmConfig returned before the ready word was set";

    void* base = SetShmConfigReady();
    EXPECT_EQ(base, GetShmConfigPtr());
    EXPECT_EQ(*static_cast<uint32_t*>(base), 0xAABBCCDDu);

    ASSERT_TRUE(Readable(fds[0], 20000)) << "reader still blocked after SetShmConfigReady";
    ReaderReport r{};
    ASSERT_EQ(read(fds[0], &r, sizeof r), static_cast<ssize_t>(sizeof r));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(r.config_minus_base, 1024);
    EXPECT_EQ(r.ready_word, 0xAABBCCDDu);
    EXPECT_STREQ(r.version, "2.1.7");
    EXPECT_EQ(r.lan_mtu, 1400);
}

TEST(ShmConfig, PublishedSegmentIsAttachedUnchangedAndReadAtOnce) {
    // A segment left by an earlier system server, already published.
    const int id = shmget(ConfigKey(), SHM_CONFIG_SIZE, IPC_CREAT | 0660);
    ASSERT_GE(id, 0);
    auto* raw = static_cast<uint8_t*>(shmat(id, nullptr, 0));
    ASSERT_NE(raw, reinterpret_cast<uint8_t*>(-1));
    *reinterpret_cast<uint32_t*>(raw) = 0xAABBCCDDu;
    raw[4] = 0x77;  // reserved header byte
    strcpy(reinterpret_cast<char*>(raw) + 1024 + 21584, "kept");

    GlobalConfig* config = nullptr;
    const std::string said = doctest::Said([&] { config = GetShmConfig(); });
    ASSERT_NE(config, nullptr);
    EXPECT_TRUE(AttachReported(said, "get", id)) << said;
    EXPECT_STREQ(config->ConfigVersion, "kept");
    EXPECT_EQ(static_cast<uint8_t*>(GetShmConfigPtr())[4], 0x77);
    EXPECT_EQ(LookUp().id, id);
    shmdt(raw);
}

TEST(ShmConfig, SmallerSegmentUnderTheKeyIsRefusedNotOverrun) {
    const int id = shmget(ConfigKey(), 4096, IPC_CREAT | 0660);
    ASSERT_GE(id, 0);

    EXPECT_EQ(GetShmConfigPtr(), nullptr);
    EXPECT_EQ(CreateShmConfig(), nullptr);
    EXPECT_EQ(SetShmConfigReady(), nullptr);
    EXPECT_EQ(GetShmConfig(), nullptr) << "must fail, not wait on a segment it refused";

    auto* raw = static_cast<uint8_t*>(shmat(id, nullptr, 0));
    ASSERT_NE(raw, reinterpret_cast<uint8_t*>(-1));
    EXPECT_TRUE(AllZero(raw, 4096)) << "the foreign segment was written";
    shmdt(raw);
    EXPECT_EQ(LookUp().size, 4096u);

    // The failure is not remembered: once the key is free the segment is made.
    ASSERT_EQ(shmctl(id, IPC_RMID, nullptr), 0);
    GlobalConfig* config = CreateShmConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(LookUp().size, 31744u);
    EXPECT_NE(SetShmConfigReady(), nullptr);
    EXPECT_EQ(GetShmConfig(), config);
}

// Without the key directory there is no key: every call fails with the
// report, and nothing is remembered, so the key made later is used.
TEST(ShmConfig, MissingKeyDirectoryFailsAndIsTriedAgain) {
    umount2("/opt/ch", MNT_DETACH);
    ASSERT_EQ(rmdir("/opt/ch"), 0) << strerror(errno);
    void* base = reinterpret_cast<void*>(1);
    const std::string said = doctest::Said([&] { base = GetShmConfigPtr(); });
    EXPECT_EQ(base, nullptr);
    const std::string failed = "ftok get shm key failed, err=No such file or directory\n\n";
    const size_t at = doctest::SaidBy(said, "GetShmConfigPtr", failed);
    EXPECT_TRUE(at != std::string::npos && said.size() >= failed.size() &&
                said.compare(said.size() - failed.size(), failed.size(), failed) == 0)
        << said;
    EXPECT_EQ(CreateShmConfig(), nullptr);
    EXPECT_EQ(SetShmConfigReady(), nullptr);
    EXPECT_EQ(GetShmConfig(), nullptr);

    ASSERT_EQ(mkdir("/opt/ch", 0755), 0) << strerror(errno);
    GlobalConfig* config = CreateShmConfig();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(LookUp().size, 31744u);
}

}  // namespace
