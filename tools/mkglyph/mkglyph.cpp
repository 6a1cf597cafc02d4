// Makes a glyph file from GNU Unifont's hex bitmaps (16 pixels high; 8 or
// 16 wide) for the characters asked for:
//
//   mkglyph UNIFONT.hex OUT ITEM...
//
// ITEM is a range of code points "U+0020-007E", every character of a
// two-byte charset that iconv knows ("GB2312", or "BIG5:A440-C67E" for a
// range of its codes), or "TEXT:<utf-8 words>".
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Turns the command line items into an ordered set of code points, then reads the bitmap file once
// and keeps the glyphs whose code points are in that set. AddItem tells the forms of item apart
// and hands texts to AddText and charsets to AddCharset. main drops the code points a record can't
// hold before LoadHex runs, so the set must be complete by then. The output is a 32-byte header, a
// 4-byte count and 36-byte records, which come out in ascending code point order because the
// glyphs sit in a std::map.
struct Glyph {
    int width = 0;
    unsigned char mask[32] = {};
};

int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool LoadHex(const char* path, const std::set<uint32_t>& wanted, std::map<uint32_t, Glyph>* out) {
    FILE* f = fopen(path, "r");
    if (f == nullptr) {
        fprintf(stderr, "mkglyph: cannot read %s\n", path);
        return false;
    }
    char line[512];
    while (fgets(line, sizeof line, f)) {
        char* colon = strchr(line, ':');
        if (colon == nullptr) continue;
        const uint32_t cp = static_cast<uint32_t>(strtoul(line, nullptr, 16));
        if (!wanted.count(cp)) continue;
        const char* hex = colon + 1;
        // Digits are counted up to the first character that is not one, so a line ending or the
        // terminator stops the scan; the count then tells the width.
        size_t n = 0;
        while (Hex(hex[n]) >= 0) ++n;
        Glyph g;
        if (n == 32) {
            g.width = 8;
            // Sixteen rows of one byte go to the even mask bytes and the odd ones stay 0, so a row
            // takes two bytes at either width: digits 6 and 7 make row 3, stored in mask[6].
            for (int r = 0; r < 16; ++r) g.mask[2 * r] = static_cast<unsigned char>(Hex(hex[2 * r]) << 4 | Hex(hex[2 * r + 1]));
        } else if (n == 64) {
            g.width = 16;
            for (int i = 0; i < 32; ++i) g.mask[i] = static_cast<unsigned char>(Hex(hex[2 * i]) << 4 | Hex(hex[2 * i + 1]));
        } else {
            continue;
        }
        (*out)[cp] = g;
    }
    fclose(f);
    return true;
}

// Code points of the UTF-8 text.
void AddText(const char* s, std::set<uint32_t>* set) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        uint32_t cp = *p;
        int n = 1;
        if ((*p & 0xE0) == 0xC0) cp = *p & 0x1F, n = 2;
        else if ((*p & 0xF0) == 0xE0) cp = *p & 0x0F, n = 3;
        // Each continuation byte adds six bits, so C3 A9 gives 3 << 6 | 0x29 = 0xE9; the test of
        // p[k] stops at the end of a text cut short.
        for (int k = 1; k < n && p[k]; ++k) cp = (cp << 6) | (p[k] & 0x3F);
        set->insert(cp);
        for (int k = 0; k < n && *p; ++k) ++p;
    }
}

// Every character that the charset's two-byte codes from..to decode to.
bool AddCharset(const std::string& name, unsigned from, unsigned to, std::set<uint32_t>* set) {
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        fprintf(stderr, "mkglyph: iconv has no %s\n", name.c_str());
        return false;
    }
    for (unsigned code = from; code <= to; ++code) {
        char in[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        uint32_t cp[2];
        char* ip = in;
        char* op = reinterpret_cast<char*>(cp);
        size_t il = 2, ol = sizeof cp;
        // Clears any state a refused code left behind, so that each code is decoded on its own.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Codes the charset doesn't assign fail here and are skipped; ol falls from 8 to 4 when
        // exactly one character came out.
        if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && ol == 4) set->insert(cp[0]);
    }
    iconv_close(cd);
    return true;
}

bool AddItem(const std::string& item, std::set<uint32_t>* set) {
    unsigned a = 0, b = 0;
    if (item.rfind("U+", 0) == 0 && sscanf(item.c_str() + 2, "%x-%x", &a, &b) == 2) {
        for (unsigned cp = a; cp <= b; ++cp) set->insert(cp);
        return true;
    }
    // This test must come before the search for a colon, which would take TEXT for a charset name.
    if (item.rfind("TEXT:", 0) == 0) {
        AddText(item.c_str() + 5, set);
        return true;
    }
    const size_t colon = item.find(':');
    if (colon == std::string::npos) return AddCharset(item, 0x8140, 0xFEFE, set);
    if (sscanf(item.c_str() + colon + 1, "%x-%x", &a, &b) != 2) {
        fprintf(stderr, "mkglyph: bad item %s\n", item.c_str());
        return false;
    }
    return AddCharset(item.substr(0, colon), a, b, set);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: mkglyph UNIFONT.hex OUT ITEM...\n");
        return 2;
    }
    std::set<uint32_t> wanted;
    for (int i = 3; i < argc; ++i) {
        if (!AddItem(argv[i], &wanted)) return 1;
    }
    // Glyph records hold 16-bit code points; control characters draw nothing.
    for (auto it = wanted.begin(); it != wanted.end();) it = (*it < 0x20 || *it > 0xFFFF) ? wanted.erase(it) : ++it;
    std::map<uint32_t, Glyph> glyphs;
    if (!LoadHex(argv[1], wanted, &glyphs)) return 1;
    std::vector<unsigned char> file(32, 0);
    memcpy(file.data(), "morv.ta.font.16x16", 18);
    const uint32_t count = static_cast<uint32_t>(glyphs.size());
    // Numbers are stored low byte first: 300 glyphs give 2C 01 00 00.
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<unsigned char>(count >> (8 * i)));
    for (const auto& kv : glyphs) {
        file.push_back(static_cast<unsigned char>(kv.first));
        file.push_back(static_cast<unsigned char>(kv.first >> 8));
        file.push_back(static_cast<unsigned char>(kv.second.width));
        file.push_back(16);
        file.insert(file.end(), kv.second.mask, kv.second.mask + 32);
    }
    FILE* f = fopen(argv[2], "wb");
    // fclose is checked too, since buffered bytes may fail only when they are flushed.
    if (f == nullptr || fwrite(file.data(), 1, file.size(), f) != file.size() || fclose(f) != 0) {
        fprintf(stderr, "mkglyph: cannot write %s\n", argv[2]);
        return 1;
    }
    fprintf(stderr, "mkglyph: %s: %u glyphs, %zu asked for without one\n", argv[2], count,
            wanted.size() - glyphs.size());
    return 0;
}
