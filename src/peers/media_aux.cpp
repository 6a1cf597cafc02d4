// Commands that travel as auxiliary data records (SetAuxData): light,
// user overlay items, forced key frames, zoom and reboot status.
#include <cstring>

#include "camcore/osd.h"
#include "camcore/peers.h"

namespace {

// User overlay item (496 bytes) after sub-command 217.
struct UserOverlayItem {
    int32_t number;
    int32_t position_mode;
    uint16_t x;      // or, with position mode 0, the low half of the corner code
    uint16_t y;
    int32_t background;
    int32_t foreground;
    int32_t size;    // always 128
    int32_t second;
    char text[464];
    int32_t last;
};
static_assert(sizeof(UserOverlayItem) == 496, "user overlay item");
static_assert(offsetof(UserOverlayItem, text) == 28, "user overlay item");
static_assert(offsetof(UserOverlayItem, last) == 492, "user overlay item");

// SetAuxData copies a fixed 512 bytes from the pointer it gets, whatever the sub-command. Zeroing
// the whole buffer keeps stack contents out of the words a command does not set.
struct AuxData {
    uint8_t bytes[MEDIA_AUX_DATA_SIZE];
    AuxData() { memset(bytes, 0, sizeof bytes); }
    // The index counts 32-bit words, so index 3 covers bytes 12 to 15.
    void Word(int index, uint32_t v) { memcpy(bytes + 4 * index, &v, 4); }
};

// The sub-command takes word 0 and the arguments follow from word 1. SetForceIdr(2) therefore
// sends the words 221, 0, 2 and zeros after them.
int SendWords(uint32_t sub, const uint32_t* words, int n) {
    AuxData d;
    d.Word(0, sub);
    for (int i = 0; i < n; ++i) d.Word(1 + i, words[i]);
    return SetAuxData(d.bytes);
}

// Copies the bit pattern, which a cast would not do: 1.0f gives 0x3f800000, not 1.
uint32_t FloatBits(float f) {
    uint32_t w;
    memcpy(&w, &f, sizeof w);
    return w;
}

// For flags of 0 or 1 the code is 2 * a + b; any other pair falls back to 1.
int Corner(int a, int b) {
    if (a == 0 && b == 1) return 1;
    if (a == 1 && b == 0) return 2;
    if (a == 1 && b == 1) return 3;
    if (a == 0 && b == 0) return 0;
    return 1;
}

int SendOverlay(int number, int second, int mode, int a, int b, int foreground, int last, const char* text) {
    UserOverlayItem item;
    memset(&item, 0, sizeof item);
    item.number = number;
    item.position_mode = mode;
    if (mode != 0) {
        item.x = static_cast<uint16_t>(a);
        item.y = static_cast<uint16_t>(b);
    } else {
        uint32_t corner = static_cast<uint32_t>(Corner(a, b));
        // The four-byte copy fills x and y together: on a little-endian machine corner 3 leaves x
        // at 3 and y at 0.
        memcpy(&item.x, &corner, sizeof corner);
    }
    item.background = cal_color(0, 0, 0);
    item.foreground = foreground;
    item.size = 128;
    item.second = second;
    // At most 463 bytes are taken, so the zeroed last byte always ends the text. A null text is
    // sent as an empty one.
    size_t n = text ? strnlen(text, sizeof item.text - 1) : 0;
    if (n) memcpy(item.text, text, n);
    item.last = last;
    AuxData d;
    d.Word(0, 217);
    // The item occupies bytes 4 to 499, and the rest of the record stays zero.
    memcpy(d.bytes + 4, &item, sizeof item);
    return SetAuxData(d.bytes);
}

}  // namespace

extern "C" {

int SetLightBrightness(int first, int second) {
    const uint32_t w[] = {static_cast<uint32_t>(first), static_cast<uint32_t>(second)};
    return SendWords(215, w, 2);
}

// Mode is fixed at 1, so x and y are always taken as coordinates, cut to 16 bits.
int SetUsrOsd(int number, int second, int x, int y, const char* text) {
    return SendOverlay(number, second, 1, x, y, cal_color(255, 255, 255), 1, text);
}

int SetUsrOsdToEncode(int number, int second, int position_mode, int a, int b, int last, const char* text) {
    return SendOverlay(number, second, position_mode, a, b, cal_color(255, 0, 0), last, text);
}

int SetForceIdr(int stream) {
    const uint32_t w[] = {0, static_cast<uint32_t>(stream)};
    return SendWords(221, w, 2);
}

// Zoom words are stop flag, direction (1 here, 0 in SetZoomWide), speed as float bits, and a zero.
int SetZoomTele(float speed) {
    const uint32_t w[] = {0, 1, FloatBits(speed), 0};
    return SendWords(222, w, 4);
}

int SetZoomWide(float speed) {
    const uint32_t w[] = {0, 0, FloatBits(speed), 0};
    return SendWords(222, w, 4);
}

int SetZoomStop(void) {
    const uint32_t w[] = {1, 0, 0, 0};
    return SendWords(222, w, 4);
}

int NotifyRebootStatus(int status) {
    const uint32_t w[] = {static_cast<uint32_t>(status)};
    return SendWords(223, w, 1);
}

}  // extern "C"
