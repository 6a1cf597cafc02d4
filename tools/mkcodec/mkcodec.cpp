// Makes a codec map file from the C library's iconv tables: one record per
// character that GBK or BIG5 can write, with its UTF-8 bytes and both codes.
// A code is kept only when it converts back to the same character, so the
// map agrees with iconv in both directions.
//
//   mkcodec OUT
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

namespace {

struct Codes {
    uint16_t gbk = 0;
    uint16_t big5 = 0;
};

// One conversion of a few bytes; false when iconv refuses them.
bool Convert(iconv_t cd, const void* in, size_t in_len, void* out, size_t* out_len) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(static_cast<const char*>(in));
    char* op = static_cast<char*>(out);
    size_t il = in_len, ol = *out_len;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0) return false;
    // Flush any shift state; none of these charsets has one.
    if (iconv(cd, nullptr, nullptr, &op, &ol) == static_cast<size_t>(-1)) return false;
    *out_len = *out_len - ol;
    return true;
}

// Every two-byte code of the charset whose character converts back to it.
bool Collect(const char* charset, int lead_lo, int lead_hi, bool (*trail_ok)(int), bool big5,
             std::map<uint32_t, Codes>* map) {
    iconv_t dec = iconv_open("UTF-32LE", charset);
    iconv_t enc = iconv_open(charset, "UTF-32LE");
    if (dec == reinterpret_cast<iconv_t>(-1) || enc == reinterpret_cast<iconv_t>(-1)) {
        fprintf(stderr, "mkcodec: iconv has no %s: %s\n", charset, strerror(errno));
        return false;
    }
    size_t kept = 0;
    for (int lead = lead_lo; lead <= lead_hi; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (!trail_ok(trail)) continue;
            const unsigned char code[2] = {static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)};
            uint32_t cp[4];
            size_t n = sizeof cp;
            if (!Convert(dec, code, 2, cp, &n) || n != 4 || cp[0] < 0x80 || cp[0] > 0xFFFF) continue;
            unsigned char back[8];
            size_t m = sizeof back;
            if (!Convert(enc, cp, 4, back, &m) || m != 2 || back[0] != code[0] || back[1] != code[1]) continue;
            Codes& c = (*map)[cp[0]];
            const uint16_t v = static_cast<uint16_t>((lead << 8) | trail);
            (big5 ? c.big5 : c.gbk) = v;
            ++kept;
        }
    }
    iconv_close(dec);
    iconv_close(enc);
    fprintf(stderr, "mkcodec: %s: %zu codes\n", charset, kept);
    return kept > 0;
}

bool GbkTrail(int t) { return t != 0x7F; }
bool Big5Trail(int t) { return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE); }

uint32_t PackedUtf8(uint32_t cp) {
    if (cp < 0x80) return cp;
    if (cp < 0x800) return ((0xC0 | (cp >> 6)) << 8) | (0x80 | (cp & 0x3F));
    return ((0xE0 | (cp >> 12)) << 16) | ((0x80 | ((cp >> 6) & 0x3F)) << 8) | (0x80 | (cp & 0x3F));
}

void Le(std::vector<unsigned char>* out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<unsigned char>(v >> (8 * i)));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: mkcodec OUT\n");
        return 2;
    }
    std::map<uint32_t, Codes> map;
    if (!Collect("GBK", 0x81, 0xFE, GbkTrail, false, &map) || !Collect("BIG5", 0xA1, 0xF9, Big5Trail, true, &map))
        return 1;
    std::vector<unsigned char> file(32, 0);
    memcpy(file.data(), "morv.ta.codecmap", 16);
    Le(&file, static_cast<uint32_t>(map.size()), 4);
    for (const auto& kv : map) {
        Le(&file, PackedUtf8(kv.first), 4);
        Le(&file, kv.first, 4);
        Le(&file, kv.second.gbk, 2);
        Le(&file, kv.second.big5, 2);
    }
    FILE* f = fopen(argv[1], "wb");
    if (f == nullptr || fwrite(file.data(), 1, file.size(), f) != file.size() || fclose(f) != 0) {
        fprintf(stderr, "mkcodec: cannot write %s\n", argv[1]);
        return 1;
    }
    fprintf(stderr, "mkcodec: %s: %zu records\n", argv[1], map.size());
    return 0;
}
