// The IO table selection, alarm channels, pin roles and pin set-up.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "camcore/hwio.h"
#include "hwio_support.h"
#include "support/output.h"
#include "util/spawn.h"

using camtest::GpioTree;
using camtest::Levels;

namespace {

// Checks which IO table a device gets and what the pin functions then do with it, against a
// simulated GPIO tree that records writes. Product type and flag files go in first; the first
// lookup then chooses g_IoArray and g_IoArraySize, and that choice holds for the rest of the
// process. A case that wants another board must therefore set the device up before any lookup, in
// a process where none has been made. The later tests use the chosen table through channel
// numbers, role lookups, gpio_init and the camid tool.
struct Board {
    const char* name;
    int product;             // 0: no product file
    bool uart_to_gpio, br_led, customer2;
    const IoArrayEntry* table;
    int size;
    // These are the GPIO numbers the lookups should return; -1 is the expected answer where the
    // board's table offers no pin for that role.
    int reset, audio, wifi, led, alarm_out;
};

void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

// The rows also pin down which flag wins. Product 1157 with both the uart flag and the customer
// marker gets g_io_t9, so the uart flag goes first. With the marker alone, 1156 and 1159 move to
// g_io_t7 while 1157 stays on g_io_t0. Product 1027 needs the br_led flag to get g_io_t6, and the
// marker on top of it gives g_io_t7.
const Board kBoards[] = {
    {"none", 0, false, false, false, g_io_t0, 6, 10, 9, 8, -1, 7},
    {"p407", 407, false, false, false, g_io_t0, 6, 10, 9, 8, -1, 7},
    {"p849", 849, false, false, false, g_io_t1, 6, 10, 9, 8, -1, 11},
    {"p851", 851, false, false, false, g_io_t1, 6, 10, 9, 8, -1, 11},
    {"p45586", 45586, false, false, false, g_io_t2, 28, -1, -1, -1, -1, 40},
    {"p45587", 45587, false, false, false, g_io_t2, 28, -1, -1, -1, -1, 40},
    {"p1281_uart", 1281, true, false, false, g_io_t3, 8, 8, -1, -1, -1, 46},
    {"p1283", 1283, false, false, false, g_io_t4, 4, 8, 7, -1, -1, 46},
    {"p1027", 1027, false, false, false, g_io_t5, 5, 10, 9, -1, -1, 7},
    {"p1027_brled", 1027, false, true, false, g_io_t6, 6, 10, 9, -1, -1, 7},
    {"p1027_brled_cust2", 1027, false, true, true, g_io_t7, 6, 10, 9, 8, -1, 7},
    {"p1028", 1028, false, false, false, g_io_t5, 5, 10, 9, -1, -1, 7},
    {"p1160", 1160, false, false, false, g_io_t8, 8, 10, 9, 8, 112, 7},
    {"p1156", 1156, false, false, false, g_io_t0, 6, 10, 9, 8, -1, 7},
    {"p1156_uart", 1156, true, false, false, g_io_t9, 9, 10, -1, 8, -1, 7},
    {"p1157_uart_cust2", 1157, true, false, true, g_io_t9, 9, 10, -1, 8, -1, 7},
    {"p1156_cust2", 1156, false, false, true, g_io_t7, 6, 10, 9, 8, -1, 7},
    {"p1159_cust2", 1159, false, false, true, g_io_t7, 6, 10, 9, 8, -1, 7},
    {"p1157_cust2", 1157, false, false, true, g_io_t0, 6, 10, 9, 8, -1, 7},
    {"p1030", 1030, false, false, false, g_io_t10, 7, 10, 9, 8, 112, -1},
    {"p1031_uart", 1031, true, false, false, g_io_t10, 7, 10, 9, 8, 112, -1},
};

// Has to run before the first GPIO lookup, because the table is not chosen again afterwards.
void SetUpBoard(const Board& b) {
    if (b.product) camtest::SetProductType(b.product);
    if (b.uart_to_gpio) camtest::WriteFile(UART_TO_GPIO_FLAG, "");
    if (b.br_led) camtest::WriteFile(BR_LED_FLAG, "");
    if (b.customer2) camtest::WriteFile(CUSTOMIZE_FLAG_FILE, std::string("XX ") + CUSTOMER_MARKER_2 + "\n");
}

class Selection : public ::testing::TestWithParam<Board> {};

}  // namespace

TEST_P(Selection, ChoosesTheBoardsTable) {
    const Board& b = GetParam();
    SetUpBoard(b);
    // This call makes the selection, so it must come before g_IoArray and g_IoArraySize are read.
    EXPECT_EQ(GetResetGpioPort(), b.reset);
    EXPECT_EQ(g_IoArray, b.table);
    EXPECT_EQ(g_IoArraySize, b.size);
    // The output is captured because a role lookup can print each row it examines, which would
    // clutter the test log.
    camtest::Captured([&] {
        EXPECT_EQ(GetAudioOutGpioPort(), b.audio);
        EXPECT_EQ(GetWifiPowerGpioPort(), b.wifi);
    });
    EXPECT_EQ(GetLedBrGpioPort(), b.led);
    EXPECT_EQ(GetIoAlarmOutPort(), b.alarm_out);
    // Chosen once: later changes of the device do not count.
    camtest::SetProductType(45586);
    EXPECT_EQ(GetResetGpioPort(), b.reset);
    EXPECT_EQ(g_IoArray, b.table);
}

INSTANTIATE_TEST_SUITE_P(Boards, Selection, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Board>& i) { return std::string(i.param.name); });

TEST(Tables, EveryBoardsRowsAreWellFormed) {
    const struct {
        const IoArrayEntry* t;
        int n;
    } all[] = {{g_io_t0, 6}, {g_io_t1, 6}, {g_io_t2, 28}, {g_io_t3, 8}, {g_io_t4, 4}, {g_io_t5, 5},
               {g_io_t6, 6}, {g_io_t7, 6}, {g_io_t8, 8}, {g_io_t9, 9}, {g_io_t10, 7}};
    // The row counts are written out by hand because a pointer to a table does not carry its
    // length; a table that grows needs its number changed here as well.
    for (const auto& tab : all) {
        for (int i = 0; i < tab.n; ++i) {
            const IoArrayEntry& e = tab.t[i];
            SCOPED_TRACE(e.name);
            EXPECT_TRUE(e.direction == IO_DIR_IN || e.direction == IO_DIR_OUT);
            EXPECT_TRUE(e.direction == IO_DIR_OUT || e.initial == -1);  // inputs keep their level
            // Only alarm rows are addressed by channel number. Rows of other roles may carry
            // channel 0, as the GPIO 8 row of the default table does, and skip the checks below.
            const bool alarm = e.role == IO_ROLE_ALARM_IN || e.role == IO_ROLE_ALARM_OUT;
            if (!alarm) continue;
            EXPECT_GE(e.channel, 1);
            // Alarm channels are unique within their role.
            for (int j = 0; j < i; ++j) {
                if (tab.t[j].role == e.role) {
                    EXPECT_NE(tab.t[j].channel, e.channel);
                }
            }
        }
    }
    // The 28-entry board: ten inputs and eighteen outputs, numbered in order.
    int in = 0, out = 0;
    // Inputs and outputs are counted separately, so the two kinds may be mixed in the table.
    // Within each kind the first row must be channel 1, the next channel 2, and so on without
    // gaps.
    for (const IoArrayEntry& e : g_io_t2) {
        if (e.role == IO_ROLE_ALARM_IN) {
            EXPECT_EQ(e.channel, ++in);
        } else if (e.role == IO_ROLE_ALARM_OUT) {
            EXPECT_EQ(e.channel, ++out);
        }
    }
    EXPECT_EQ(in, 10);
    EXPECT_EQ(out, 18);
}

TEST(Channels, DefaultBoard) {
    GpioTree& tree = GpioTree::Get();
    // GPIO 7 and 0 are alarm outputs 1 and 2 of the default table, and GPIO 6 is its only alarm
    // input. They are exported by hand because this test does not call gpio_init.
    for (int g : {7, 0}) tree.Export(g, true);
    tree.Export(6, false);
    EXPECT_EQ(WriteIooutByChannel(3, 1), -1);
    EXPECT_EQ(WriteIooutByChannel(1, 1), 0);
    EXPECT_EQ(WriteIooutByChannel(2, 0), 0);
    EXPECT_EQ(Levels(tree.ValueWrites(7)), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Levels(tree.ValueWrites(0)), (std::vector<std::string>{"0"}));
    EXPECT_EQ(ReadIooutByChannel(1), 1);
    EXPECT_EQ(ReadIooutByChannel(2), 0);
    EXPECT_EQ(ReadIooutByChannel(3), -1);
    // A failed read of a known channel answers 1, although the last level written to GPIO 0 was 0.
    // An unknown channel answers -1, so the two cases can be told apart.
    tree.FailReads(0, true);
    EXPECT_EQ(ReadIooutByChannel(2), 1);

    // Alarm inputs are active low: level 0 on the pin is reported as 1, and level 1 as 0. Outputs
    // are not inverted, as the writes above show.
    tree.SetInput(6, 0);
    EXPECT_EQ(ReadIoinByChannel(1), 1);
    tree.SetInput(6, 1);
    EXPECT_EQ(ReadIoinByChannel(1), 0);
    EXPECT_EQ(ReadIoinByChannel(2), -1);

    // Drops the earlier writes, so the lists compared at the end hold only what
    // InitIoOutValueByChannel wrote.
    tree.ClearWrites();
    // The argument names the normal status, and the level written is its opposite: "HIGH" writes 0
    // and "LOW" writes 1.
    std::string said = camtest::Said([] { EXPECT_EQ(InitIoOutValueByChannel(1, "HIGH"), 0); });
    EXPECT_NE(camtest::SaidBy(said, "InitIoOutValueByChannel", "normal status high, write 0.\n\n"), std::string::npos);
    EXPECT_NE(camtest::SaidBy(said, "InitIoOutValueByChannel", "ch=1, set gpio7 (PAD_PM_GPIO1) to 0\n"),
              std::string::npos);
    said = camtest::Said([] { EXPECT_EQ(InitIoOutValueByChannel(2, "LOW"), 0); });
    EXPECT_NE(camtest::SaidBy(said, "InitIoOutValueByChannel", "normal status low, write 1.\n\n"), std::string::npos);
    EXPECT_EQ(InitIoOutValueByChannel(1, ""), 0);
    // A null status is accepted with 0 but writes nothing: the list for GPIO 7 below still holds
    // only the 0 from the "HIGH" call.
    EXPECT_EQ(InitIoOutValueByChannel(1, nullptr), 0);
    EXPECT_EQ(Levels(tree.ValueWrites(7)), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Levels(tree.ValueWrites(0)), (std::vector<std::string>{"1"}));
}

TEST(Channels, TablesOfTheirOwn) {
    GpioTree& tree = GpioTree::Get();
    // Product 1283 without the uart flag: the four-entry board.
    camtest::SetProductType(1283);
    tree.Export(12, false);
    tree.Export(46, true);
    tree.SetInput(12, 0);
    EXPECT_EQ(ReadIoinByChannel(1), 1);
    EXPECT_EQ(WriteIooutByChannel(1, 1), 0);
    // This table has a single alarm output, on GPIO 46, so channel 2, which is valid on the
    // default board, is refused here.
    EXPECT_EQ(WriteIooutByChannel(2, 1), -1);
    EXPECT_EQ(Levels(tree.ValueWrites(46)), (std::vector<std::string>{"1"}));
}

TEST(Channels, TwentyEightPinBoardReportsItsWrites) {
    GpioTree& tree = GpioTree::Get();
    camtest::SetProductType(45586);
    // The highest channels are used: output 18 is GPIO 42 and input 10 is GPIO 0. Output 19 is
    // then the first number past the range.
    tree.Export(42, true);
    tree.Export(0, false);
    tree.SetInput(0, 0);
    std::string said = camtest::Said([] { EXPECT_EQ(WriteIooutByChannel(18, 1), 0); });
    EXPECT_NE(camtest::SaidBy(said, "WriteIooutByChannel", "channelno = 18, status = 1\n\n"), std::string::npos);
    EXPECT_EQ(Levels(tree.ValueWrites(42)), (std::vector<std::string>{"1"}));
    EXPECT_EQ(ReadIoinByChannel(10), 1);
    EXPECT_EQ(WriteIooutByChannel(19, 1), -1);
}

TEST(Channels, OversizedTableIsRefused) {
    // Makes the selection first, while the size is still the right one, so that the next line
    // spoils a table already in use and no later selection replaces the bad size.
    EXPECT_EQ(GetResetGpioPort(), 10);
    // One more than the limit gives the 101 seen in the messages, so the limit itself is 100. The
    // size is checked before the table is walked, which keeps a wrong size from reading past the
    // rows.
    g_IoArraySize = IO_ARRAY_MAX + 1;
    std::string said = camtest::Said([] {
        EXPECT_EQ(GetResetGpioPort(), -1);
        EXPECT_EQ(GetAudioOutGpioPort(), -1);
        EXPECT_EQ(WriteIooutByChannel(1, 1), -1);
    });
    EXPECT_NE(camtest::SaidBy(said, "GetResetGpioPort", "g_IoArraySize=101 , error\n"), std::string::npos);
    EXPECT_NE(camtest::SaidBy(said, "WriteIooutByChannel", "g_IoArraySize=101 , error\n"), std::string::npos);
    // The size is a global, so the default table's six rows are put back for whatever runs next in
    // this process.
    g_IoArraySize = 6;
}

TEST(Channels, RoleLookupsReportWhatTheyExamine) {
    std::string said = camtest::Said([] { EXPECT_EQ(GetAudioOutGpioPort(), 9); });
    size_t at = camtest::SaidBy(said, "GetAudioOutGpioPort", "g_IoArraySize=6\n");
    ASSERT_NE(at, std::string::npos);
    // The number after iIndex is the role of the row, not its position, which is why 2 appears
    // twice: the default table has two alarm outputs in a row. Role 4 is the audio row being
    // looked for.
    for (const char* role : {"iIndex: 1\n", "iIndex: 2\n", "iIndex: 2\n", "iIndex: 5\n", "iIndex: 4\n"}) {
        // Searching from at + 1 forces each message to come after the previous one, so the second
        // "iIndex: 2" cannot be satisfied by the first.
        at = camtest::SaidBy(said, "GetAudioOutGpioPort", role, at + 1);
        ASSERT_NE(at, std::string::npos) << role;
    }
    EXPECT_EQ(camtest::SaidBy(said, "GetAudioOutGpioPort", "iIndex: 3\n"), std::string::npos);  // stops at its row
}

TEST(Init, ExportsAndConfiguresTheDefaultBoard) {
    GpioTree& tree = GpioTree::Get();
    std::string said = camtest::Captured([] { EXPECT_EQ(gpio_init(), 0); });
    std::vector<std::string> steps;
    // Writes to the export file belong to no pin and have a negative gpio, so they read
    // "export=6", while a pin's own file reads "direction6=in".
    for (const camtest::PinWrite& w : tree.Writes())
        steps.push_back(w.file + (w.gpio >= 0 ? std::to_string(w.gpio) : "") + "=" + w.text);
    // The order matters: a pin's direction file exists only after its export. GPIO 8 is the one
    // row here with a starting level, hence the single value write, after its direction is set to
    // out.
    EXPECT_EQ(steps, (std::vector<std::string>{"export=6", "direction6=in", "export=7", "direction7=out", "export=0",
                                               "direction0=out", "export=8", "direction8=out", "value8=1", "export=9",
                                               "direction9=out", "export=10", "direction10=in"}));
    EXPECT_NE(said.find("gpio_init_by_array size=6\n"), std::string::npos);
    EXPECT_NE(said.find("set OK PAD_PM_GPIO0 to GPIO in, usertype 1, channel 1\n"), std::string::npos) << said;
    EXPECT_NE(said.find("set OK PAD_PM_GPIO2 to GPIO out, usertype 5, channel 0\n"), std::string::npos);
    EXPECT_TRUE(camtest::RecordedCommandLines().empty());
}

TEST(Init, AlreadyExportedPinIsConfiguredAllTheSame) {
    GpioTree& tree = GpioTree::Get();
    // Exported as an output beforehand, so the export in gpio_init_by_array fails and the
    // direction has to change to in for the check below to pass.
    tree.Export(6, true);
    // Three odd rows in one table: a pin already exported, a direction that is neither in nor out,
    // and a starting level of 3. The call still returns 0, and the bad second row does not keep
    // the third from being set up.
    const IoArrayEntry rows[] = {{"PAD_PM_GPIO0", 6, IO_DIR_IN, -1, 1, 1},
                                 {"PAD_ODD", 5, 7, -1, 1, 2},
                                 {"PAD_OUT", 11, IO_DIR_OUT, 3, 2, 1}};
    std::string said = camtest::Said([&] { EXPECT_EQ(gpio_init_by_array(rows, 3), 0); });
    EXPECT_NE(said.find("failed: echo 6 > /sys/class/gpio/export\n"), std::string::npos) << said;
    EXPECT_NE(said.find("set failed PAD_PM_GPIO0 to GPIO in, usertype 1, channel 1\n"), std::string::npos);
    EXPECT_NE(camtest::SaidBy(said, "gpio_init_by_array", "PAD_ODD type 7 error.\n"), std::string::npos);
    EXPECT_EQ(tree.Direction(6), "in");
    // The row with direction 7 is rejected before its export, so GPIO 5 stays untouched.
    EXPECT_FALSE(tree.Exported(5));
    EXPECT_EQ(Levels(tree.ValueWrites(11)), (std::vector<std::string>{"1"}));  // 1 or more is 1
}

TEST(Init, PadModeOfTheBoard) {
    // The command lists are compared whole and in order. Product 1027 with the uart flag must give
    // the 0x60 command before the 0x65 one, while 1281 must give the 0x60 command alone.
    const struct {
        int product;
        bool uart;
        std::vector<std::string> commands;
    } cases[] = {
        {1027, true, {"riu_w 0x103c 0x60 0x0", "riu_w 0x103C 0x65 0x0022"}},
        {769, false, {"riu_w 0x103C 0x65 0x0022"}},
        {1160, false, {"riu_w 0x103C 0x65 0x0022"}},
        {850, false, {"riu_w 0x103C 0x65 0x0033"}},
        {1281, true, {"riu_w 0x103c 0x60 0x0"}},
    };
    // One product per process: the selection is made once.
    for (const auto& c : cases) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child compares its complete list, so commands recorded before this point must
            // not be counted.
            camtest::ClearRecordedCommands();
            camtest::SetProductType(c.product);
            if (c.uart) camtest::WriteFile(UART_TO_GPIO_FLAG, "");
            const int rc = gpio_init();
            // The result travels as the exit code, since a failed expectation in the child would
            // not reach the parent. _exit also keeps the child from running the test program's
            // exit handlers.
            _exit(rc == 0 && camtest::RecordedCommandLines() == c.commands ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.product;
        // The flag file outlives the child that wrote it. Left in place, the flag of the 1027 case
        // would also apply to product 769.
        camtest::RemoveFile(UART_TO_GPIO_FLAG);
    }
}

TEST(Devices, AbsentDevicesAnswerAtOnce) {
    int x = 0, y = 0, z = 0;
    float f = 0;
    EXPECT_EQ(gpio_mux_ctrl(1, 2), -1);
    EXPECT_EQ(gpio_read(1), -1);
    EXPECT_EQ(gpio_write(1, 1), -1);
    EXPECT_EQ(pwm_write(1, 50), -1);
    EXPECT_EQ(adxl345_init(), -1);
    EXPECT_EQ(adxl345_release(), -1);
    EXPECT_EQ(adxl345_getxyz(&x, &y, &z), -1);
    EXPECT_EQ(htu21d_getTemerature(&f), -1);
    EXPECT_EQ(htu21d_getHumidity(&f), -1);
    // The light sensor and the hcsd calls answer 0 without a device, where the calls above answer
    // -1, so a 0 from them does not show that a device is present.
    EXPECT_EQ(light_intensity_read(), 0);
    EXPECT_EQ(hcsd_read_alarmin(1), 0);
    EXPECT_EQ(hcsd_write_alarmout(1, 1), 0);
}

TEST(Camid, PrintsTheUnitAndItsChannels) {
    camtest::SetProductType(1160);
    const std::vector<std::string> cmd = camtest::ToolCommand(camtest::ToolPath("camid"));
    std::vector<const char*> argv;
    // argv only borrows the strings of cmd, so cmd must stay alive and unchanged until SpawnWait
    // returns. The null pointer added afterwards ends the list.
    for (const std::string& a : cmd) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    std::string out;
    int exec_errno = 0;
    const int status = camcore::SpawnWait(argv[0], argv.data(), &out, &exec_errno);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
    EXPECT_EQ(out,
              "product type: 1160\n"
              "device type: IPC488\n"
              "OEM information: none\n"
              "product version: 0\n"
              "platform identifiers:\n"
              "  none\n"
              "I/O channels (g_io_t8, 8 pins):\n"
              "  alarm input 1        GPIO 6    in  PAD_PM_GPIO0\n"
              "  alarm output 1       GPIO 7    out PAD_PM_GPIO1\n"
              "  alarm output 2       GPIO 0    out PAD_PM_UART_RX1\n"
              "  Wi-Fi power          GPIO 8    out PAD_PM_GPIO2\n"
              "  audio output enable  GPIO 9    out PAD_PM_GPIO3\n"
              "  reset button         GPIO 10   in  PAD_PM_GPIO4\n"
              "  LED                  GPIO 112  out PAD_GPIO13\n"
              "  board signal 7       GPIO 113  out PAD_GPIO14\n");
}

// The IO tables read the first 64 bytes of the customisation file.
TEST(Selection, CustomerMarkerWithinTheFirst64Bytes) {
    camtest::SetProductType(1027);
    // The marker starts at byte 50 and still lies wholly within the 64 bytes.
    camtest::WriteFile(CUSTOMIZE_FLAG_FILE, std::string(50, '-') + CUSTOMER_MARKER_2);
    EXPECT_EQ(GetResetGpioPort(), 10);
    EXPECT_EQ(g_IoArray, g_io_t7);
}

TEST(Selection, CustomerMarkerPastThe64Bytes) {
    camtest::SetProductType(1027);
    // Starting at byte 60, only the first 4 bytes of the marker fall within the 64 that are read.
    // It is not recognised, and product 1027 keeps its plain table g_io_t5.
    camtest::WriteFile(CUSTOMIZE_FLAG_FILE, std::string(60, '-') + CUSTOMER_MARKER_2);
    EXPECT_EQ(GetResetGpioPort(), 10);
    EXPECT_EQ(g_IoArray, g_io_t5);
}
