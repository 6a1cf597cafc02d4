/* camcore hardware input/output: GPIO and alarm I/O channels, the I2C
 * expander, PHY registers, the watchdog and the SoC pin writer.
 *
 * Discrete signals are sysfs GPIO pins; one IO table per board family says
 * which pin does what, chosen once per process from the product type.  Some
 * boards extend their pins through a 16-bit expander (address 0x20) on an
 * I2C bus bit-banged over two GPIO pins.
 *
 * The watchdog is "/dev/watchdog", opened once per process with a 60-second
 * time-out and fed by whoever runs long work (flash programming); the reboot
 * paths force an immediate reset through the board driver's request 0xF000.
 */
#ifndef CAMCORE_HWIO_H
#define CAMCORE_HWIO_H

#include <pthread.h>
#include <stdint.h>

#include "camcore/base.h"

#define WATCHDOG_DEVICE        "/dev/watchdog"
#define WATCHDOG_TIMEOUT_S     60
/* The board driver's request that resets at once. */
#define WATCHDOG_FORCE_RESET   0xF000
#define GIO_PIN_FILE           "/proc/gio/gio%d"

CAMCORE_BEGIN_DECLS

/* ---- GPIO and alarm I/O channels ------------------------------------------- */

#define GPIO_EXPORT_FILE     "/sys/class/gpio/export"
#define GPIO_PIN_DIR         "/sys/class/gpio/gpio%d"
#define GPIO_VALUE_FILE      "/sys/class/gpio/gpio%d/value"
#define GPIO_DIRECTION_FILE  "/sys/class/gpio/gpio%d/direction"
/* Present when the UART pads are freed for GPIO use. */
#define UART_TO_GPIO_FLAG    "/opt/ch/uart_to_gpio.flag"
/* Present on boards of product type 1027 with a brightness LED output. */
#define BR_LED_FLAG          "/opt/ch/flag.support.brLed"

#define IO_DIR_IN   0
#define IO_DIR_OUT  1

/* Roles of an IO table entry. */
#define IO_ROLE_ALARM_IN    1
#define IO_ROLE_ALARM_OUT   2
#define IO_ROLE_RESET       3
#define IO_ROLE_AUDIO_OUT   4
#define IO_ROLE_WIFI_POWER  5
#define IO_ROLE_LED         12

/* Lookups refuse a table count above this. */
#define IO_ARRAY_MAX        100
#define GPIO_THREAD_SLOTS   32

/* One pin of a board; 52 bytes. */
typedef struct IoArrayEntry {
    char    name[32];   /* SoC pad name, for messages */
    int32_t gpio;       /* sysfs GPIO number */
    int32_t direction;  /* IO_DIR_IN or IO_DIR_OUT */
    int32_t initial;    /* level set at initialisation; -1 leaves the pin */
    int32_t role;       /* IO_ROLE_... (7, 17, 19, 20: board signals) */
    int32_t channel;    /* 1-based within alarm roles, else 0 */
} IoArrayEntry;

CAM_CHECK_SIZE(IoArrayEntry, 52);
CAM_CHECK_OFFSET(IoArrayEntry, gpio, 32);
CAM_CHECK_OFFSET(IoArrayEntry, role, 44);
CAM_CHECK_OFFSET(IoArrayEntry, channel, 48);

/* The board tables; writable, as other processes' tools adjust them. */
extern IoArrayEntry g_io_t0[6];
extern IoArrayEntry g_io_t1[6];
extern IoArrayEntry g_io_t2[28];
extern IoArrayEntry g_io_t3[8];
extern IoArrayEntry g_io_t4[4];
extern IoArrayEntry g_io_t5[5];
extern IoArrayEntry g_io_t6[6];
extern IoArrayEntry g_io_t7[6];
extern IoArrayEntry g_io_t8[8];
extern IoArrayEntry g_io_t9[9];
extern IoArrayEntry g_io_t10[7];

/* The current table and its entry count, set by the IO table selection
 * (run by the channel and role lookups); null and 0 until then. */
extern IoArrayEntry* g_IoArray;
extern int g_IoArraySize;

/* One output pattern slot.  The library reads and writes thread and run
 * atomically; a slot belongs to the pin (pair) that first used it. */
typedef struct GpioThreadInfo {
    int32_t   pin1;     /* first GPIO, -1 while the slot is free */
    int32_t   pin2;     /* complementary GPIO, -1 when none */
    int32_t   value;    /* level written first */
    int32_t   time;     /* duration or period, ms */
    pthread_t thread;   /* the running pattern thread, 0 when none */
    int32_t   run;      /* 1 while the pattern shall go on */
} GpioThreadInfo;

extern GpioThreadInfo g_gpio_threadinfo[GPIO_THREAD_SLOTS];

/* 1 when the pin's value file starts with "0" (inputs are active low), else
 * 0, also when it cannot be opened. */
int io_in_read(int gpio);
/* Writes the value as decimal text to the pin's value file; 0 (a missing
 * file is skipped), or -1 for a negative GPIO. */
int io_out_write(int gpio, int value, int unused);

/* Chooses the IO table, frees the UART pads when UART_TO_GPIO_FLAG exists,
 * exports and configures every pin, then sets the board's pad mode; the
 * status of that last command (0 for boards that need none). */
int gpio_init(void);
/* Exports and configures count entries through the shell commands of the
 * sysfs interface; 0, or -1 for a null table with a positive count. */
int gpio_init_by_array(const IoArrayEntry* entries, int count);
/* Reads the customer variant markers once per process; 0. */
int ReadVersion(void);
/* Frees all pattern slots (running patterns are not stopped); 0. */
int InitGpioThread(void);
/* Sets the idle level of alarm output `channel`: "HIGH" writes 0, any other
 * text 1 (the output stage inverts); null or empty does nothing.  0. */
int InitIoOutValueByChannel(int channel, const char* normal);

/* 1 active, 0 inactive, or -1 when no alarm input has that channel. */
int ReadIoinByChannel(int channel);
/* Raw level of alarm output `channel` (1 also when unreadable), or -1. */
int ReadIooutByChannel(int channel);
/* io_out_write of alarm output `channel`, or -1 when there is none. */
int WriteIooutByChannel(int channel, int value);
/* GPIO of the first entry of the current table with the role, or -1. */
int GetResetGpioPort(void);
int GetAudioOutGpioPort(void);
int GetWifiPowerGpioPort(void);
int GetLedBrGpioPort(void);
int GetIoAlarmOutPort(void);

/* Output patterns (times in ms).  Each returns 0, also when no slot is free
 * ("Get GPIO thread failed"), and -1 for a negative GPIO or a thread that
 * cannot be started. */
/* Duration 0: stops the pin's patterns and writes value.  Otherwise a pulse:
 * value, then its complement after duration; a running pattern on the pin
 * is left alone. */
int io_output_start(int gpio, int value, int duration);
/* Square wave starting at 0 with the period; period 0 does nothing. */
int io_output_flicker(int gpio, int period);
/* Square wave on a complementary pair, value first on gpio1. */
int io_output_flicker2(int gpio1, int gpio2, int value, int period);
/* Stops the patterns of both pins and the pair, then writes value to each
 * non-negative pin; 0. */
int io_output_flicker2_stop(int gpio1, int gpio2, int value);
/* Two short blinks, then a long pause, repeated; starts from value. */
int io_output_double_flicker2(int gpio, int value, int short_time, int long_time);
/* Stop every pattern on the pin and wait for its thread; 0. */
int io_output_stop(int gpio);
int io_output_stop_ex(int gpio);
/* The slot of the pin pair, else the first free one claimed for it, else
 * null.  The slot belongs to g_gpio_threadinfo. */
GpioThreadInfo* GetGpioThreadHandle(int pin1, int pin2);

/* Devices these boards lack: -1 at once. */
int gpio_mux_ctrl(int gpio, int mode);
int gpio_read(int gpio);
int gpio_write(int gpio, int value);
int pwm_write(int channel, int duty);
int adxl345_init(void);
int adxl345_release(void);
int adxl345_getxyz(int* x, int* y, int* z);
int htu21d_getTemerature(float* celsius);
int htu21d_getHumidity(float* percent);
/* Devices these boards lack: 0 at once. */
int light_intensity_read(void);
int hcsd_read_alarmin(int channel);
int hcsd_write_alarmout(int channel, int value);

/* ---- I2C expander --------------------------------------------------------- */

#define I2C_PIN_SCL_DEFAULT  30
#define I2C_PIN_SDA_DEFAULT  81
#define I2C_EXPANDER_ADDR    0x20
/* Whole-file record lock around every expander transaction. */
#define I2C_LOCK_FILE        "/tmp/init_i2c.flag"
/* The output shadow: byte 0 port 0, byte 1 port 1. */
#define I2C_SHADOW_KEY       9076
#define I2C_SHADOW_SIZE      4

/* Expander registers. */
#define I2C_REG_INPUT0   0
#define I2C_REG_INPUT1   1
#define I2C_REG_OUTPUT0  2
#define I2C_REG_OUTPUT1  3
#define I2C_REG_CONFIG0  6   /* a set bit makes the pin an input */
#define I2C_REG_CONFIG1  7

/* The bus pins (sysfs GPIO numbers). */
extern int I2C_PIN_SCL;
extern int I2C_PIN_SDA;
/* The shadow segment, -1 until init_i2c_expand_gpio. */
extern int g_i2c_shmid;

/* Exports the bus pins when missing, creates I2C_LOCK_FILE and the shadow
 * segment; 0, or -1 when the lock file or the segment cannot be made. */
int init_i2c_expand_gpio(void);
/* Sets the bus pins (later value files are opened for them). */
void set_i2c_other_gpio(int scl, int sda);
/* Writes one register; 0, or 1 when the expander does not acknowledge its
 * address or the bus cannot be read. */
int set_reg_value(int reg, uint8_t value);
/* Reads one register into *value; 0, or 1 as set_reg_value (value then
 * untouched). */
int get_reg_value(int reg, uint8_t* value);
/* With single: the pin's configuration bit (input non-zero sets it); else
 * input is the whole byte of port `pin` (0 or non-zero).  0, or -1 when the
 * lock cannot be had or the expander does not answer. */
int config_gpio_direction(int pin, int input, int single);
/* With single: the pin's output bit from its port's shadow byte; else value
 * is the whole byte of port `pin`.  The port's shadow follows.  0, or -1 as
 * config_gpio_direction or when the shadow cannot be read. */
int set_gpio_value(int pin, int value, int single);
/* With single: the pin's input bit (0 or 1); else the whole byte of port
 * `pin`; also in *value.  -1 when the lock is taken (one try) or the
 * expander does not answer. */
int get_gpio_value(int pin, uint8_t* value, int single);
/* Copies the shadow word to *word (read non-zero) or *word to the shadow;
 * 0, -1 without a segment, -2 when it cannot be attached. */
int gpioDataSync(uint32_t* word, int read);

/* ---- PHY registers ----------------------------------------------------------- */

/* Register reg of PHY phy behind the interface (name shorter than
 * IFNAMSIZ): the 16-bit value, or -1. */
int mdio_read_ex(const char* ifname, int phy, int reg);
/* Writes a PHY register; 0 or -1, with the same refusals. */
int mdio_write_ex(const char* ifname, int phy, int reg, int value);

/* ---- watchdog ------------------------------------------------------------- */

/* Opens the watchdog and sets its time-out to 60 s; 1, or -1 when it cannot
 * be opened.  A refused time-out is reported and the device stays open. */
int WatchDogOpen(void);
/* Sends a keep-alive when the watchdog is open; 1 always. */
int WatchDogFeed(void);
/* Closes the watchdog when open (no magic close: a driver that keeps
 * running after close still resets unless fed); 0. */
int WatchDogClose(void);
/* Opens the watchdog when closed, asks the driver for an immediate reset and
 * closes it; 1, or -1 when it cannot be opened or the driver refuses. */
int WatchDogForceReset(void);

/* ---- SoC pins --------------------------------------------------------------- */

/* Writes "1" or "0" to "/proc/gio/gio<gio>"; 0, or -1 for another value or
 * a failed open or write. */
int fast_gio_write(int gio, int value);

CAMCORE_END_DECLS

#endif /* CAMCORE_HWIO_H */
