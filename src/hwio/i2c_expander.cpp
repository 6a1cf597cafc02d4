// The I2C expander on a bus bit-banged over two sysfs GPIO pins, its
// transaction lock and the shared output shadow.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "camcore/ipc.h"
#include "diag/log.h"
#include "hwio/gpio_internal.h"

extern "C" {
// Reads and writes the registers of an I2C GPIO expander by switching two sysfs pins by hand. The
// pin calls hold a Transaction, pick a register from the pin number and run set_reg_value or
// get_reg_value, which build the exchange from Start, SendByte, AckCheck and the other bus steps.
// Output levels are also kept in a shared memory word, because a single-pin write has to resend
// the other seven levels of its port. That segment, created by init_i2c_expand_gpio, must exist
// before such a write can succeed.
int I2C_PIN_SCL = I2C_PIN_SCL_DEFAULT;
int I2C_PIN_SDA = I2C_PIN_SDA_DEFAULT;
int g_i2c_shmid = -1;
}

namespace {

// The 7-bit address sits above the read/write bit, so an address of 0x20 would go out as 0x40 to
// write and 0x41 to read.
constexpr uint8_t kAddrWrite = I2C_EXPANDER_ADDR << 1;
constexpr uint8_t kAddrRead = (I2C_EXPANDER_ADDR << 1) | 1;
constexpr int kAckReads = 10;
// Counts the pauses, not the tries: 101 tries with 100 sleeps of 10 ms give up after about a
// second.
constexpr int kLockRetries = 100;

// Value files kept open for writing, one per GPIO number.
std::mutex g_stream_lock;
// Keyed by GPIO number, so after set_i2c_other_gpio the new pins get their own descriptors while
// the old ones stay open.
std::map<int, int> g_streams;

// The file lock keeps other processes out; record locks do not exclude
// threads of one process (and closing any descriptor of the file would drop
// the lock), so this keeps the process's own threads in turn.
std::mutex g_transaction_lock;

void Wait() { usleep(5); }

int ValueStream(int gpio) {
    std::lock_guard<std::mutex> hold(g_stream_lock);
    auto it = g_streams.find(gpio);
    if (it != g_streams.end()) return it->second;
    char path[64];
    snprintf(path, sizeof path, GPIO_VALUE_FILE, gpio);
    int fd = open(path, O_WRONLY | O_CLOEXEC);
    // A pin not exported yet is opened again on the next write.
    if (fd >= 0) g_streams[gpio] = fd;
    return fd;
}

void Level(int gpio, int level) {
    int fd = ValueStream(gpio);
    if (fd < 0) return;
    const char c = level ? '1' : '0';
    if (write(fd, &c, 1) < 0) { /* the pin stays as it was; the ack check sees it */ }
}

void Direction(int gpio, bool out) {
    char path[64];
    snprintf(path, sizeof path, GPIO_DIRECTION_FILE, gpio);
    camcore::WriteSysfsText(path, out ? "out" : "in");
}

// 0 or 1, or -1 when the value file cannot be read.
int ReadLevel(int gpio) {
    char path[64];
    snprintf(path, sizeof path, GPIO_VALUE_FILE, gpio);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    close(fd);
    if (n != 1 || (c != '0' && c != '1')) return -1;
    return c - '0';
}

void BothOut() {
    Direction(I2C_PIN_SCL, true);
    Direction(I2C_PIN_SDA, true);
}

// The start condition is SDA falling while SCL is high, so both lines are raised first; SCL is
// then lowered so that data bits can change.
void Start() {
    BothOut();
    Level(I2C_PIN_SCL, 1);
    Wait();
    Level(I2C_PIN_SDA, 1);
    Wait();
    Level(I2C_PIN_SDA, 0);
    Wait();
    Level(I2C_PIN_SCL, 0);
    Wait();
}

void Stop() {
    BothOut();
    Level(I2C_PIN_SCL, 1);
    Level(I2C_PIN_SDA, 0);
    Wait();
    Level(I2C_PIN_SDA, 1);
    Wait();
}

// Highest bit first: 0x05 goes out as 0,0,0,0,0,1,0,1. SDA is set while SCL is low, because a
// change during a high clock means start or stop.
void SendByte(uint8_t byte) {
    BothOut();
    Level(I2C_PIN_SCL, 0);
    Wait();
    for (int bit = 7; bit >= 0; --bit) {
        Level(I2C_PIN_SDA, (byte >> bit) & 1);
        Level(I2C_PIN_SCL, 1);
        Wait();
        Level(I2C_PIN_SCL, 0);
        Wait();
    }
}

// 0 acknowledged, 1 missing.  An unreadable SDA is no acknowledge: without a
// bus every transaction would otherwise pass.
int AckCheck() {
    Direction(I2C_PIN_SCL, true);
    // SDA must be an input here, or this side would drive the line that the device pulls low to
    // acknowledge.
    Direction(I2C_PIN_SDA, false);
    Level(I2C_PIN_SCL, 0);
    Wait();
    Level(I2C_PIN_SCL, 1);
    Wait();
    for (int i = 0; i < kAckReads; ++i) {
        const int sda = ReadLevel(I2C_PIN_SDA);
        if (sda < 0) return 1;
        if (sda == 0) {
            Level(I2C_PIN_SCL, 0);
            Wait();
            return 0;
        }
    }
    return 1;
}

// The byte, or -1 when SDA cannot be read.
int ReadByte() {
    Direction(I2C_PIN_SCL, true);
    Direction(I2C_PIN_SDA, false);
    Level(I2C_PIN_SCL, 0);
    Wait();
    int byte = 0;
    for (int i = 0; i < 8; ++i) {
        Level(I2C_PIN_SCL, 1);
        Wait();
        const int sda = ReadLevel(I2C_PIN_SDA);
        Level(I2C_PIN_SCL, 0);
        Wait();
        // The clock pulse is finished before giving up, so SCL is low for the Nack that follows.
        if (sda < 0) return -1;
        // Samples of 1, 0, 1 build up 1, 2, 5.
        byte = (byte << 1) | sda;
    }
    return byte;
}

// SDA held high through one clock pulse tells the device that no further byte is wanted.
void Nack() {
    BothOut();
    Level(I2C_PIN_SCL, 0);
    Wait();
    Level(I2C_PIN_SDA, 1);
    Wait();
    Level(I2C_PIN_SCL, 1);
    Wait();
    Level(I2C_PIN_SCL, 0);
    Wait();
}

bool Exported(int gpio) {
    char path[64];
    snprintf(path, sizeof path, GPIO_PIN_DIR, gpio);
    return access(path, F_OK) == 0;
}

void Export(int gpio) {
    char text[16];
    snprintf(text, sizeof text, "%d", gpio);
    int fd = open(GPIO_EXPORT_FILE, O_WRONLY | O_CLOEXEC);
    const size_t n = strlen(text);
    if (fd < 0 || write(fd, text, n) != static_cast<ssize_t>(n)) {
        // Saved at once, because printf may change errno before strerror uses it.
        const int err = errno;
        printf("Failed to export pin %d\n", gpio);
        printf("%s\n", strerror(err));
        fflush(stdout);
    }
    if (fd >= 0) close(fd);
}

// The whole transaction lock: this process's threads, then the file.
class Transaction {
  public:
    // Tries once.
    bool TryOnce() {
        // The mutex comes first, so one thread at a time deals with the lock file; it is given
        // back when the file lock fails, leaving nothing half held.
        if (!g_transaction_lock.try_lock()) return false;
        fd_ = createFileLock(I2C_LOCK_FILE);
        if (fd_ >= 0) return true;
        g_transaction_lock.unlock();
        return false;
    }
    // Tries, then up to 100 more times 10 ms apart; the attempts made, or
    // -1 after "create File Lock timeout".
    int TryRetrying() {
        for (int attempt = 1; attempt <= kLockRetries + 1; ++attempt) {
            if (TryOnce()) return attempt;
            if (attempt <= kLockRetries) usleep(10 * 1000);
        }
        printf("create File Lock timeout\n");
        fflush(stdout);
        return -1;
    }
    // fd_ is non-negative only while both locks are held, so a failed attempt releases nothing.
    // The file lock goes first: with the mutex free earlier, another thread could take the file
    // while this lock is still being undone.
    ~Transaction() {
        if (fd_ >= 0) {
            deleteFileLock(fd_);
            g_transaction_lock.unlock();
        }
    }

  private:
    int fd_ = -1;
};

// With single set, pins from 8 up belong to the second port, so pin 10 gives I2C_REG_CONFIG1.
// Otherwise pin is itself the port, zero or not zero.
int ConfigRegister(int pin, bool single) { return (single ? pin >= 8 : pin != 0) ? I2C_REG_CONFIG1 : I2C_REG_CONFIG0; }
int OutputRegister(int pin, bool single) { return (single ? pin >= 8 : pin != 0) ? I2C_REG_OUTPUT1 : I2C_REG_OUTPUT0; }
int InputRegister(int pin, bool single) { return (single ? pin >= 8 : pin != 0) ? I2C_REG_INPUT1 : I2C_REG_INPUT0; }
// Position inside the port: pin 10 gives 2, pin 3 stays 3.
int PinBit(int pin) { return (pin >= 8 ? pin - 8 : pin) & 7; }

uint8_t WithBit(uint8_t byte, int bit, bool on) {
    return on ? static_cast<uint8_t>(byte | (1u << bit)) : static_cast<uint8_t>(byte & ~(1u << bit));
}

}  // namespace

extern "C" {

void set_i2c_other_gpio(int scl, int sda) {
    I2C_PIN_SCL = scl;
    I2C_PIN_SDA = sda;
}

int init_i2c_expand_gpio(void) {
    if (!Exported(I2C_PIN_SCL) || !Exported(I2C_PIN_SDA)) {
        Export(I2C_PIN_SCL);
        Export(I2C_PIN_SDA);
        BothOut();
        sleep(1);
    }
    if (access(I2C_LOCK_FILE, F_OK) == 0) {
        printf("File already exists\n");
    } else {
        int fd = open(I2C_LOCK_FILE, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            printf("Failed to create file: %s\n", strerror(errno));
            fflush(stdout);
            return -1;
        }
        // The umask may have cut the mode given to open, for example 077 turns 0644 into 0600, so
        // it is set again.
        fchmod(fd, 0644);
        close(fd);
        printf("File created successfully\n");
    }
    fflush(stdout);
    // Creates the segment or finds the existing one; gpioDataSync looks it up without IPC_CREAT
    // and fails while there is none.
    g_i2c_shmid = shmget(I2C_SHADOW_KEY, I2C_SHADOW_SIZE, IPC_CREAT | 0666);
    if (g_i2c_shmid < 0) {
        printf("fail to shmget\n");
        fflush(stdout);
        return -1;
    }
    return 0;
}

// Takes no lock itself, so the caller must hold a Transaction. Returns 0 once the device has
// answered its address; the later AckCheck calls supply the ninth clock pulse of each byte.
int set_reg_value(int reg, uint8_t value) {
    Start();
    SendByte(kAddrWrite);
    if (AckCheck() != 0) {
        Stop();
        return 1;
    }
    SendByte(static_cast<uint8_t>(reg));
    AckCheck();
    SendByte(value);
    AckCheck();
    Stop();
    return 0;
}

int get_reg_value(int reg, uint8_t* value) {
    Start();
    SendByte(kAddrWrite);
    if (AckCheck() != 0) {
        Stop();
        return 1;
    }
    SendByte(static_cast<uint8_t>(reg));
    AckCheck();
    Wait();
    // The register number went out in write mode; a second start with the read address turns the
    // direction round.
    Start();
    SendByte(kAddrRead);
    AckCheck();
    const int byte = ReadByte();
    Nack();
    Stop();
    // Judged only after Nack and Stop, so a failed read still ends the exchange on the bus.
    if (byte < 0) return 1;
    if (value) *value = static_cast<uint8_t>(byte);
    return 0;
}

// Does not lock: set_gpio_value keeps its read, change and write of the word together by holding a
// Transaction.
int gpioDataSync(uint32_t* word, int read) {
    const int id = shmget(I2C_SHADOW_KEY, I2C_SHADOW_SIZE, 0666);
    if (id < 0) {
        printf("fail to shmget\n");
        fflush(stdout);
        return -1;
    }
    void* at = shmat(id, nullptr, 0);
    if (at == reinterpret_cast<void*>(-1)) {
        printf("Failed to shmat\n");
        fflush(stdout);
        return -2;
    }
    if (word) {
        if (read)
            memcpy(word, at, sizeof *word);
        else
            memcpy(at, word, sizeof *word);
    }
    shmdt(at);
    return 0;
}

// With single 0, input is the direction byte of the whole port. With single set, the register is
// read back and one bit changed: from 0x00, making pin 10 an input writes 0x04 to I2C_REG_CONFIG1.
int config_gpio_direction(int pin, int input, int single) {
    Transaction t;
    if (t.TryRetrying() < 0) return -1;
    const int reg = ConfigRegister(pin, single != 0);
    uint8_t byte = static_cast<uint8_t>(input);
    if (single) {
        if (get_reg_value(reg, &byte) != 0) return -1;
        byte = WithBit(byte, PinBit(pin), input != 0);
    }
    return set_reg_value(reg, byte) == 0 ? 0 : -1;
}

int set_gpio_value(int pin, int value, int single) {
    Transaction t;
    const int attempts = t.TryRetrying();
    if (attempts < 0) return -1;
    printf("create File Lock unCunt = %d, prot_Value[%d, %d] \n", attempts, pin, value);
    fflush(stdout);
    uint32_t word = 0;
    const bool have_shadow = gpioDataSync(&word, 1) == 0;
    if (!have_shadow) {
        printf("============ shared_memory read fail ============\n");
        fflush(stdout);
        // A pin write needs the other pins' levels; a whole byte does not.
        if (single) return -1;
    }
    // The copies in both directions need I2C_SHADOW_SIZE to equal the four bytes of word.
    uint8_t shadow[I2C_SHADOW_SIZE];
    memcpy(shadow, &word, sizeof shadow);
    const bool high_port = single ? pin >= 8 : pin != 0;
    // With shadow[1] at 0x01, setting pin 10 to 1 turns on bit 2 and sends 0x05.
    const uint8_t byte =
        single ? WithBit(shadow[high_port], PinBit(pin), value != 0) : static_cast<uint8_t>(value);
    if (set_reg_value(OutputRegister(pin, single != 0), byte) != 0) return -1;
    if (!have_shadow) return 0;
    // Reached only after a successful register write, so a refused one leaves the old levels in
    // the shadow.
    shadow[high_port] = byte;
    memcpy(&word, shadow, sizeof word);
    if (gpioDataSync(&word, 0) != 0) {
        printf("========= shared_memory write fail =======\n");
        fflush(stdout);
    }
    return 0;
}

int get_gpio_value(int pin, uint8_t* value, int single) {
    Transaction t;
    // One try without waiting: -1 comes back at once when another thread or process holds the
    // lock, just as for a bus error.
    if (!t.TryOnce()) return -1;
    uint8_t byte = 0;
    if (get_reg_value(InputRegister(pin, single != 0), &byte) != 0) return -1;
    const uint8_t result = single ? static_cast<uint8_t>((byte >> PinBit(pin)) & 1) : byte;
    if (value) *value = result;
    return result;
}

}  // extern "C"
