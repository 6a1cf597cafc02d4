// The IO tables of the board families.
#include "camcore/hwio.h"

// Holds tables of pad rows, each row giving a pad name, its number, a direction and three further
// numbers. A pad's number is valid only within its table: PAD_GPIO14 is 113 in g_io_t2 but 142 in
// g_io_t3. In each table the last two numbers, taken as a pair, occur once, and where the first of
// them is 1 or 2 the second counts up from 1 without gaps. No table has an end row, so its length
// has to be known separately.
#define IN  IO_DIR_IN
#define OUT IO_DIR_OUT

extern "C" {

IoArrayEntry g_io_t0[6] = {
    {"PAD_PM_GPIO0", 6, IN, -1, 1, 1},
    {"PAD_PM_GPIO1", 7, OUT, -1, 2, 1},
    {"PAD_PM_UART_RX1", 0, OUT, -1, 2, 2},
    {"PAD_PM_GPIO2", 8, OUT, 1, 5, 0},
    {"PAD_PM_GPIO3", 9, OUT, -1, 4, 0},
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
};

// Differs from g_io_t0 in its first two pads, 107 and 11 in place of 6 and 7, and in the -1 of
// PAD_PM_GPIO2.
IoArrayEntry g_io_t1[6] = {
    {"PAD_GPIO8", 107, IN, -1, 1, 1},
    {"PAD_PM_GPIO5", 11, OUT, -1, 2, 1},
    {"PAD_PM_UART_RX1", 0, OUT, -1, 2, 2},
    {"PAD_PM_GPIO2", 8, OUT, -1, 5, 0},
    {"PAD_PM_GPIO3", 9, OUT, -1, 4, 0},
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
};

// The fifth value is 1 for the ten inputs and 2 for the eighteen outputs. The size is written out,
// so a new row needs a new size.
IoArrayEntry g_io_t2[28] = {
    {"PAD_GPIO15", 114, IN, -1, 1, 1},
    {"PAD_GPIO14", 113, IN, -1, 1, 2},
    {"PAD_PM_I2CM_SCL", 4, IN, -1, 1, 3},
    {"PAD_PM_I2CM_SDA", 5, IN, -1, 1, 4},
    {"PAD_FUART_CTS", 48, IN, -1, 1, 5},
    {"PAD_FUART_RTS", 49, IN, -1, 1, 6},
    {"PAD_GPIO8", 107, IN, -1, 1, 7},
    {"PAD_GPIO9", 108, IN, -1, 1, 8},
    {"PAD_PM_UART_TX1", 1, IN, -1, 1, 9},
    {"PAD_PM_UART_RX1", 0, IN, -1, 1, 10},
    {"PAD_I2S0_DI", 40, OUT, 0, 2, 1},
    {"PAD_I2S0_WCK", 39, OUT, 0, 2, 2},
    {"PAD_I2S0_BCK", 38, OUT, 0, 2, 3},
    {"PAD_I2S0_MCLK", 37, OUT, 0, 2, 4},
    {"PAD_PM_GPIO3", 9, OUT, 0, 2, 5},
    {"PAD_PM_GPIO0", 6, OUT, 1, 2, 6},
    {"PAD_PM_GPIO4", 10, OUT, 0, 2, 7},
    {"PAD_PM_GPIO5", 11, OUT, 0, 2, 8},
    {"PAD_PM_GPIO6", 12, OUT, 0, 2, 9},
    {"PAD_SAR_GPIO3", 26, OUT, 0, 2, 10},
    {"PAD_GPIO1", 60, OUT, 0, 2, 11},
    {"PAD_GPIO0", 59, OUT, 0, 2, 12},
    {"PAD_GPIO12", 111, OUT, 0, 2, 13},
    {"PAD_GPIO13", 112, OUT, 0, 2, 14},
    {"PAD_I2C0_SDA", 43, OUT, 1, 2, 15},
    {"PAD_PM_GPIO1", 7, OUT, 0, 2, 16},
    {"PAD_I2S0_DO", 41, OUT, 0, 2, 17},
    {"PAD_I2C0_SCL", 42, OUT, 0, 2, 18},
};

// PAD_GPIO2 is 46 here and in g_io_t4, while g_io_t9 gives 46 to PAD_FUART_RX.
IoArrayEntry g_io_t3[8] = {
    {"PAD_PM_GPIO2", 8, IN, -1, 3, 0},
    {"PAD_PM_GPIO6", 12, IN, -1, 1, 1},
    {"PAD_GPIO2", 46, OUT, -1, 2, 1},
    {"PAD_HDMITX_HPD", 131, OUT, -1, 2, 2},
    {"PAD_SATA_GPIO", 130, OUT, 1, 2, 3},
    {"PAD_GPIO14", 142, OUT, -1, 2, 4},
    {"PAD_GPIO13", 141, OUT, -1, 2, 5},
    {"PAD_PM_GPIO1", 7, OUT, -1, 2, 6},
};

// Three rows are shared with g_io_t3; PAD_PM_GPIO1 ends in 4, 0 here instead of 2, 6.
IoArrayEntry g_io_t4[4] = {
    {"PAD_PM_GPIO1", 7, OUT, -1, 4, 0},
    {"PAD_PM_GPIO2", 8, IN, -1, 3, 0},
    {"PAD_PM_GPIO6", 12, IN, -1, 1, 1},
    {"PAD_GPIO2", 46, OUT, -1, 2, 1},
};

// The rows of g_io_t0 without PAD_PM_GPIO2.
IoArrayEntry g_io_t5[5] = {
    {"PAD_PM_GPIO0", 6, IN, -1, 1, 1},
    {"PAD_PM_GPIO1", 7, OUT, -1, 2, 1},
    {"PAD_PM_UART_RX1", 0, OUT, -1, 2, 2},
    {"PAD_PM_GPIO3", 9, OUT, -1, 4, 0},
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
};

// The rows of g_io_t5 with PAD_PM_UART_TX1 added as 2, 3.
IoArrayEntry g_io_t6[6] = {
    {"PAD_PM_GPIO0", 6, IN, -1, 1, 1},
    {"PAD_PM_GPIO1", 7, OUT, -1, 2, 1},
    {"PAD_PM_UART_RX1", 0, OUT, -1, 2, 2},
    {"PAD_PM_UART_TX1", 1, OUT, -1, 2, 3},
    {"PAD_PM_GPIO3", 9, OUT, -1, 4, 0},
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
};

// Like g_io_t0, but PAD_PM_UART_TX1 takes the place of PAD_PM_UART_RX1 and has 0 instead of -1.
IoArrayEntry g_io_t7[6] = {
    {"PAD_PM_GPIO0", 6, IN, -1, 1, 1},
    {"PAD_PM_GPIO1", 7, OUT, -1, 2, 1},
    {"PAD_PM_UART_TX1", 1, OUT, 0, 2, 2},
    {"PAD_PM_GPIO2", 8, OUT, 1, 5, 0},
    {"PAD_PM_GPIO3", 9, OUT, -1, 4, 0},
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
};

// The six rows of g_io_t0 followed by two more.
IoArrayEntry g_io_t8[8] = {
    {"PAD_PM_GPIO0", 6, IN, -1, 1, 1},
    {"PAD_PM_GPIO1", 7, OUT, -1, 2, 1},
    {"PAD_PM_UART_RX1", 0, OUT, -1, 2, 2},
    {"PAD_PM_GPIO2", 8, OUT, 1, 5, 0},
    {"PAD_PM_GPIO3", 9, OUT, -1, 4, 0},
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
    {"PAD_GPIO13", 112, OUT, -1, 12, 0},
    {"PAD_GPIO14", 113, OUT, -1, 7, 0},
};

// PAD_PM_GPIO3 ends in 2, 6 here, not in 4, 0 as in g_io_t0.
IoArrayEntry g_io_t9[9] = {
    {"PAD_PM_GPIO0", 6, IN, -1, 1, 1},
    {"PAD_PM_GPIO1", 7, OUT, -1, 2, 1},
    {"PAD_PM_GPIO2", 8, OUT, 1, 5, 0},
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
    {"PAD_FUART_TX", 47, OUT, -1, 2, 2},
    {"PAD_FUART_RX", 46, OUT, -1, 2, 3},
    {"PAD_PM_UART_TX1", 1, OUT, -1, 2, 4},
    {"PAD_PM_UART_RX1", 0, OUT, -1, 2, 5},
    {"PAD_PM_GPIO3", 9, OUT, -1, 2, 6},
};

// The only table with no row whose fifth value is 1 or 2.
IoArrayEntry g_io_t10[7] = {
    {"PAD_PM_GPIO4", 10, IN, -1, 3, 0},
    {"PAD_PM_GPIO2", 8, OUT, 1, 5, 0},
    {"PAD_PM_GPIO3", 9, OUT, 0, 4, 0},
    {"PAD_GPIO9", 108, OUT, 0, 20, 0},
    {"PAD_GPIO13", 112, OUT, 0, 12, 0},
    {"PAD_FUART_CTS", 48, IN, -1, 19, 0},
    {"PAD GPIO14", 113, OUT, 1, 17, 4},
};

}  // extern "C"
