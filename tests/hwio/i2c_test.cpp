// The expander over the bit-banged bus, its lock and its shadow.
#include <gtest/gtest.h>
#include <net/if.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "camcore/hwio.h"
#include "camcore/ipc.h"
#include "util/spawn.h"
#include "hwio_support.h"
#include "i2c_model.h"
#include "support/output.h"

using camtest::GpioTree;
using camtest::I2cExpanderModel;
using Trace = std::vector<std::string>;

namespace {

// A board whose bus pins are exported, the expander on the bus and the
// lock file and shadow made.
class Expander : public ::testing::Test {
  protected:
    // Exporting first puts both pins into a fresh output state, and AttachBus then shows their
    // levels to the new model. Traces are cleared last, so a test sees its own traffic and not
    // that of the set-up.
    void SetUp() override {
        tree_.Export(I2C_PIN_SCL_DEFAULT, true);
        tree_.Export(I2C_PIN_SDA_DEFAULT, true);
        tree_.AttachBus(&bus_);
        camtest::Captured([] { ASSERT_EQ(init_i2c_expand_gpio(), 0); });
        bus_.ClearTrace();
        tree_.ClearWrites();
    }
    uint32_t Shadow() {
        // A start value no test expects, so a call that fills in nothing is not taken for an empty
        // shadow.
        uint32_t w = 0xDEADBEEF;
        EXPECT_EQ(gpioDataSync(&w, 1), 0);
        return w;
    }
    GpioTree& tree_ = GpioTree::Get();
    I2cExpanderModel bus_{I2C_PIN_SCL_DEFAULT, I2C_PIN_SDA_DEFAULT};
};

// The trace of one acknowledged register write; 20 is the model's default address in hex. Write(3,
// 0xA5) expects "Data write: 03" and then "Data write: A5".
Trace Write(int reg, int value) {
    char r[32], v[32];
    snprintf(r, sizeof r, "Data write: %02X", reg);
    snprintf(v, sizeof v, "Data write: %02X", value);
    return {"Start", "Address write: 20", "ACK", r, "ACK", v, "ACK", "Stop"};
}

// A read takes two transfers: the first sets the register pointer and ends with Stop, so a plain
// Start follows and not a repeated one. The NACK is the master's, which wants a single byte.
Trace Read(int reg, int value) {
    char r[32], v[32];
    snprintf(r, sizeof r, "Data write: %02X", reg);
    snprintf(v, sizeof v, "Data read: %02X", value);
    return {"Start", "Address write: 20", "ACK", r, "ACK", "Stop", "Start", "Address read: 20", "ACK", v, "NACK", "Stop"};
}

Trace Join(Trace a, const Trace& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST_F(Expander, RegisterWriteAndReadOnTheWire) {
    EXPECT_EQ(set_reg_value(I2C_REG_OUTPUT1, 0xA5), 0);
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT1), 0xA5);
    bus_.SetRegister(I2C_REG_INPUT0, 0x3C);
    uint8_t v = 0;
    EXPECT_EQ(get_reg_value(I2C_REG_INPUT0, &v), 0);
    EXPECT_EQ(v, 0x3C);
    EXPECT_EQ(bus_.Trace(), Join(Write(3, 0xA5), Read(0, 0x3C)));
}

TEST_F(Expander, PinWritesKeepTheOtherPortsLevels) {
    // The shadow starts at 0 although the output registers start at 0xFF, so the first pin write
    // sends 0x08 and not 0xFF: pin levels are built on the shadow, not on the register.
    EXPECT_EQ(Shadow(), 0u);
    std::string said = camtest::Captured([] { EXPECT_EQ(set_gpio_value(3, 1, 1), 0); });
    EXPECT_NE(said.find("create File Lock unCunt = 1, prot_Value[3, 1] \n"), std::string::npos) << said;
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT0), 0x08);
    EXPECT_EQ(Shadow(), 0x08u);
    // Port 1 has a shadow byte of its own: the level of pin 3 stays on port 0.
    camtest::Captured([] { EXPECT_EQ(set_gpio_value(9, 1, 1), 0); });
    // Pin 9 is bit 1 of port 1. The shadow word keeps port 0 in its low byte and port 1 in the
    // next: 0x0208.
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT1), 0x02);
    EXPECT_EQ(Shadow(), 0x0208u);
    camtest::Captured([] { EXPECT_EQ(set_gpio_value(3, 0, 1), 0); });
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT0), 0x00);
    // A whole byte becomes its port's shadow, so the next pin write keeps it.
    camtest::Captured([] { EXPECT_EQ(set_gpio_value(1, 0x30, 0), 0); });
    camtest::Captured([] { EXPECT_EQ(set_gpio_value(15, 1, 1), 0); });
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT1), 0xB0);
    camtest::Captured([] { EXPECT_EQ(set_gpio_value(0, 1, 1), 0); });
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT0), 0x01);
    EXPECT_EQ(Shadow(), 0xB001u);
    // Six writes and no reads: the old levels come from the shadow, so a pin change costs one
    // transfer.
    EXPECT_EQ(bus_.Trace(), Join(Join(Join(Write(2, 0x08), Write(3, 0x02)), Join(Write(2, 0x00), Write(3, 0x30))),
                                 Join(Write(3, 0xB0), Write(2, 0x01))));
}

TEST_F(Expander, PinReadsAndDirections) {
    // 0x10 is bit 4 of port 1, which is pin 12 (8 + 4); pin 11 is bit 3 and reads 0.
    bus_.SetRegister(I2C_REG_INPUT1, 0x10);
    uint8_t v = 0xFF;
    EXPECT_EQ(get_gpio_value(12, &v, 1), 1);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(get_gpio_value(11, &v, 1), 0);
    bus_.SetRegister(I2C_REG_INPUT0, 0x81);
    // With a last argument of 0 the first is a port number and the whole byte is returned.
    EXPECT_EQ(get_gpio_value(0, &v, 0), 0x81);
    EXPECT_EQ(v, 0x81);

    bus_.ClearTrace();
    EXPECT_EQ(config_gpio_direction(1, 0xF0, 0), 0);
    EXPECT_EQ(bus_.Register(I2C_REG_CONFIG1), 0xF0);
    EXPECT_EQ(bus_.Trace(), Write(7, 0xF0));
    // One pin: read-modify-write of its port's configuration.
    bus_.ClearTrace();
    EXPECT_EQ(config_gpio_direction(2, 0, 1), 0);
    // Setting pin 2 to 0 clears bit 2 of the default: 0xFF & ~0x04 is 0xFB.
    EXPECT_EQ(bus_.Register(I2C_REG_CONFIG0), 0xFB);
    EXPECT_EQ(bus_.Trace(), Join(Read(6, 0xFF), Write(6, 0xFB)));
    EXPECT_EQ(config_gpio_direction(9, 0, 1), 0);
    EXPECT_EQ(config_gpio_direction(12, 1, 1), 0);
    // Both calls ask for what is already set: bit 1 of 0xF0 is 0 and bit 4 is 1, so the register
    // stays 0xF0.
    EXPECT_EQ(bus_.Register(I2C_REG_CONFIG1), 0xF0 & ~0x02);
}

TEST_F(Expander, AbsentExpanderIsNoAcknowledge) {
    bus_.SetPresent(false);
    EXPECT_EQ(set_reg_value(I2C_REG_OUTPUT0, 0x55), 1);
    // SDA is polled ten times within one clock pulse, which is why the trace shows a single NACK.
    EXPECT_EQ(tree_.ValueReads(I2C_PIN_SDA_DEFAULT), 10);
    EXPECT_EQ(bus_.Trace(), (Trace{"Start", "Address write: 20", "NACK", "Stop"}));
    uint8_t v = 0x77;
    EXPECT_EQ(get_reg_value(I2C_REG_INPUT0, &v), 1);
    EXPECT_EQ(v, 0x77);
    camtest::Captured([&] {
        EXPECT_EQ(get_gpio_value(3, &v, 1), -1);
        EXPECT_EQ(set_gpio_value(3, 1, 1), -1);
        EXPECT_EQ(config_gpio_direction(3, 1, 1), -1);
    });
    EXPECT_EQ(Shadow(), 0u);  // nothing landed, nothing remembered
}

TEST_F(Expander, UnreadableBusIsNoAcknowledge) {
    tree_.FailReads(I2C_PIN_SDA_DEFAULT, true);
    // The device does pull SDA low here, but the library's reads of the pin fail, so it gives up
    // after the address byte and the register keeps its default.
    EXPECT_EQ(set_reg_value(I2C_REG_OUTPUT0, 0x55), 1);
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT0), 0xFF);
    uint8_t v = 0x77;
    EXPECT_EQ(get_reg_value(I2C_REG_INPUT0, &v), 1);
    EXPECT_EQ(v, 0x77);
}

// The level and direction writes of a whole transaction, step by step:
// start, the address byte, the acknowledge check that finds none, stop.
TEST_F(Expander, BusSignallingStepByStep) {
    bus_.SetPresent(false);
    // With nobody answering, the transfer ends after the address byte, so 0x80 is not sent and the
    // expected list stays short.
    EXPECT_EQ(set_reg_value(I2C_REG_OUTPUT0, 0x80), 1);
    // Writing "out" also drives the pin to 0, so each phase sets SCL first: SDA then changes
    // direction while the clock is low and makes no start or stop by accident.
    std::vector<std::string> want = {"SCL out", "SDA out", "SCL 1", "SDA 1", "SDA 0", "SCL 0"};
    for (const char* s : {"SCL out", "SDA out", "SCL 0"}) want.push_back(s);
    for (int bit = 7; bit >= 0; --bit) {
        // 0x40 is address 0x20 shifted left with the write bit 0, sent from the top bit: 0, 1,
        // then six zeros.
        want.push_back(std::string("SDA ") + ((0x40 >> bit) & 1 ? "1" : "0"));
        want.push_back("SCL 1");
        want.push_back("SCL 0");
    }
    // SDA becomes an input so that a device could pull it low; the clock stays high during the
    // poll.
    for (const char* s : {"SCL out", "SDA in", "SCL 0", "SCL 1"}) want.push_back(s);
    for (const char* s : {"SCL out", "SDA out", "SCL 1", "SDA 0", "SDA 1"}) want.push_back(s);
    std::vector<std::string> steps;
    for (const camtest::PinWrite& w : tree_.Writes()) {
        steps.push_back((w.gpio == I2C_PIN_SCL_DEFAULT ? "SCL " : "SDA ") + w.text);
        EXPECT_EQ(w.error, 0) << steps.back();
    }
    EXPECT_EQ(steps, want);
    EXPECT_EQ(tree_.ValueReads(I2C_PIN_SDA_DEFAULT), 10);
}

TEST_F(Expander, OtherProcessHoldingTheLock) {
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // A second process is needed because record locks belong to a process. The pipes fix the
    // order: the child reports that it holds the lock, then keeps it until told to go.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int fd = createFileLock(I2C_LOCK_FILE);
        char c = fd >= 0 ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        if (read(done[0], &c, 1) != 1) _exit(2);
        // _exit skips the exit handlers copied from the parent; the end of the process releases
        // the lock.
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    uint8_t v = 0;
    EXPECT_EQ(get_gpio_value(3, &v, 1), -1);
    EXPECT_EQ(tree_.ValueReads(I2C_PIN_SDA_DEFAULT), 0);  // no bus traffic at all
    std::string said = camtest::Captured([] { EXPECT_EQ(set_gpio_value(3, 1, 1), -1); });
    EXPECT_NE(said.find("create File Lock timeout"), std::string::npos);
    said = camtest::Captured([] { EXPECT_EQ(config_gpio_direction(3, 1, 1), -1); });
    EXPECT_NE(said.find("create File Lock timeout"), std::string::npos);
    EXPECT_TRUE(bus_.Trace().empty());
    ASSERT_EQ(write(done[1], "x", 1), 1);
    int status = 0;
    // The lock is surely gone only once the child has ended, so the read below must come after
    // this wait.
    waitpid(child, &status, 0);
    EXPECT_EQ(get_gpio_value(3, &v, 1), 0);
}

// Record locks do not keep threads of one process apart: without a lock of
// its own two threads would interleave on the bus and lose pin updates.
TEST_F(Expander, ThreadsOfOneProcessTakeTurns) {
    constexpr int kRounds = 12;
    auto worker = [](int pin) {
        for (int i = 0; i < kRounds; ++i) {
            set_gpio_value(pin, 1, 1);
            set_gpio_value(pin, 0, 1);
            set_gpio_value(pin, 1, 1);
        }
    };
    camtest::Captured([&] {
        std::thread a(worker, 1), b(worker, 6);
        a.join();
        b.join();
    });
    // Each worker leaves its pin high: 0x02 | 0x40 is 0x42. An update lost near the end would
    // leave a bit wrong.
    EXPECT_EQ(bus_.Register(I2C_REG_OUTPUT0), 0x42);
    EXPECT_EQ(Shadow(), 0x42u);
    for (const std::string& t : bus_.Trace()) EXPECT_NE(t, "NACK");
}

TEST(ExpanderSetUp, ExportsTheBusAndMakesLockAndShadow) {
    // No fixture here: the pins must start unexported, so that the library's own export is what is
    // checked.
    GpioTree& tree = GpioTree::Get();
    set_i2c_other_gpio(3, 4);
    std::string said = camtest::Captured([] { EXPECT_EQ(init_i2c_expand_gpio(), 0); });
    EXPECT_TRUE(tree.Exported(3));
    EXPECT_TRUE(tree.Exported(4));
    EXPECT_EQ(tree.Direction(3), "out");
    EXPECT_EQ(tree.Direction(4), "out");
    EXPECT_NE(said.find("File created successfully"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(I2C_LOCK_FILE, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    ASSERT_GE(g_i2c_shmid, 0);
    struct shmid_ds ds;
    ASSERT_EQ(shmctl(g_i2c_shmid, IPC_STAT, &ds), 0);
    EXPECT_EQ(ds.shm_segsz, 4u);
    EXPECT_EQ(ds.shm_perm.mode & 0777, 0666u);
    // Without IPC_CREAT shmget finds an existing segment only, so equal ids prove that the key
    // leads to this one.
    EXPECT_EQ(shmget(I2C_SHADOW_KEY, 4, 0), g_i2c_shmid);
    // Again: nothing is exported twice, the file is kept.
    tree.ClearWrites();
    said = camtest::Captured([] { EXPECT_EQ(init_i2c_expand_gpio(), 0); });
    EXPECT_NE(said.find("File already exists"), std::string::npos);
    EXPECT_TRUE(tree.Writes().empty());
}

TEST(ExpanderSetUp, RefusedExportIsReported) {
    GpioTree::Get();
    set_i2c_other_gpio(2000, 2001);  // beyond the chip's pins: the kernel says EINVAL
    std::string said = camtest::Captured([] { EXPECT_EQ(init_i2c_expand_gpio(), 0); });
    EXPECT_NE(said.find("Failed to export pin 2000\nInvalid argument\n"), std::string::npos) << said;
    EXPECT_NE(said.find("Failed to export pin 2001\n"), std::string::npos);
    // Without the pins there is no bus: no transaction passes.
    EXPECT_EQ(set_reg_value(I2C_REG_OUTPUT0, 1), 1);
}

TEST(ExpanderSetUp, NoSegmentNoShadow) {
    uint32_t w = 5;
    // Needs a run in which init_i2c_expand_gpio has not yet made the segment; the caller's word is
    // left alone.
    std::string said = camtest::Captured([&] { EXPECT_EQ(gpioDataSync(&w, 1), -1); });
    EXPECT_NE(said.find("fail to shmget"), std::string::npos);
    EXPECT_EQ(w, 5u);
}

TEST(Phy, RefusesWhatNoDriverAnswers) {
    // IFNAMSIZ counts the closing NUL, so a name of that many characters is one too long for an
    // interface.
    std::string long_name(IFNAMSIZ, 'e');
    EXPECT_EQ(mdio_read_ex(long_name.c_str(), 1, 2), -1);
    EXPECT_EQ(mdio_write_ex(long_name.c_str(), 1, 2, 3), -1);
    EXPECT_EQ(mdio_read_ex(nullptr, 1, 2), -1);
    EXPECT_EQ(mdio_read_ex("", 1, 2), -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mdio_read_ex("lo", 1, 2), -1);
    EXPECT_EQ(mdio_write_ex("lo", 1, 2, 3), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("SIOCGMIIPHY on 'lo' failed: "), std::string::npos) << err;
    // No such interface: ENODEV is quiet (qemu-arm knows no MII requests at
    // all and answers ENOSYS, which is reported).
    testing::internal::CaptureStderr();
    EXPECT_EQ(mdio_read_ex("eth7", 1, 2), -1);
    const std::string quiet = testing::internal::GetCapturedStderr();
    if (std::string(CAMCORE_EMULATOR).empty()) {
        EXPECT_EQ(quiet, "");
    }
}

// sigrok's I2C decoder reads the same lines from a value change dump: a
// second opinion on the bit-banged sequence and on the model's decoding.
TEST_F(Expander, SigrokDecodesTheSameBus) {
    bus_.SetRegister(I2C_REG_INPUT1, 0x96);
    EXPECT_EQ(set_reg_value(I2C_REG_OUTPUT0, 0x5A), 0);
    uint8_t v = 0;
    EXPECT_EQ(get_reg_value(I2C_REG_INPUT1, &v), 0);
    EXPECT_EQ(v, 0x96);
    bus_.SetPresent(false);
    // The absent device adds a transfer that ends in NACK, so the comparison covers write, read
    // and refusal.
    EXPECT_EQ(set_reg_value(I2C_REG_CONFIG1, 0x0F), 1);
    const Trace ours = bus_.Trace();
    EXPECT_EQ(ours, Join(Join(Write(2, 0x5A), Read(1, 0x96)), Trace{"Start", "Address write: 20", "NACK", "Stop"}));

    camtest::WriteFile("/tmp/bus.vcd", bus_.Vcd());
    const char* argv[] = {"sigrok-cli", "-I", "vcd", "-i", "/tmp/bus.vcd", "-P", "i2c:scl=scl:sda=sda",
                          "-A", "i2c=start:repeat-start:stop:ack:nack:address-read:address-write:data-read:data-write",
                          nullptr};
    std::string out;
    int exec_errno = 0;
    const int status = camcore::SpawnWait("sigrok-cli", argv, &out, &exec_errno);
    ASSERT_EQ(exec_errno, 0) << "sigrok-cli (Debian package sigrok-cli) is needed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    Trace theirs;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        at = end + 1;
        const size_t colon = line.find(": ");
        if (line.compare(0, 4, "i2c-") != 0 || colon == std::string::npos) continue;
        // Keeps what follows the decoder's prefix, so the words can be compared with the model's
        // own.
        const std::string what = line.substr(colon + 2);
        if (what != "Read" && what != "Write") theirs.push_back(what);  // the R/W bit on its own
    }
    EXPECT_EQ(theirs, ours) << out;
}
