// The name servers in /etc/resolv.conf.
#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/net.h"
#include "diag/log.h"
#include "net/resolv_conf.h"

namespace {

// Reads the name server addresses out of the resolver file and rewrites that file whole. The
// setters turn checked dotted IPv4 text into "nameserver" lines and replace the old content, while
// the getters load a bounded head of the file and leave the parsing to ResolvConfServers. Nothing
// is cached between calls, so a getter reports what the file holds at that moment.
bool Ipv4Text(const char* s) {
    struct in_addr a;
    return s != nullptr && s[0] != '\0' && inet_pton(AF_INET, s, &a) == 1;
}

// The two refused texts are valid IPv4, but net_get_dns would hand them back as 0xFFFFFFFF and 0,
// its values for an unreadable file and an empty list.
bool UsableServer(const char* s) {
    return Ipv4Text(s) && strcmp(s, "255.255.255.255") != 0 && strcmp(s, "0.0.0.0") != 0;
}

// The head of the file, or false when it cannot be opened.
bool ReadHead(const char* func, size_t max, std::string* out) {
    FILE* f = fopen(NET_RESOLV_CONF, "re");
    if (f == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "open file(%s) error for(%s)\n\n", NET_RESOLV_CONF, strerror(errno));
        return false;
    }
    std::string buf(max, '\0');
    size_t n = fread(&buf[0], 1, max, f);
    fclose(f);
    buf.resize(n);
    // The text ends at the first NUL byte, as it would for a reader of C strings.
    size_t nul = buf.find('\0');
    if (nul != std::string::npos) buf.resize(nul);
    *out = buf;
    return true;
}

bool WriteAll(const char* func, const std::string& text) {
    FILE* f = fopen(NET_RESOLV_CONF, "we");
    if (f == nullptr) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "file \"%s\" opened for writing error!\n\n", NET_RESOLV_CONF);
        return false;
    }
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the stream is closed even after a short write. Buffered data may
    // only reach the file here, so its result counts too.
    ok = (fclose(f) == 0) && ok;
    return ok;
}

void CopyOut(char* dst, int len, const std::string& s) {
    if (dst == nullptr || len <= 0) return;
    size_t n = std::min(s.size(), static_cast<size_t>(len - 1));
    memcpy(dst, s.data(), n);
    dst[n] = '\0';
}

}  // namespace

extern "C" {

int net_set_dns(const char* addr) {
    // Only an address goes into the file: a line break in the text would
    // add resolver options of the caller's choosing.
    if (!Ipv4Text(addr)) {
        CAM_ERR("refused name server \"%s\"\n\n", addr ? addr : "(null)");
        return -1;
    }
    if (!WriteAll(__FUNCTION__, std::string("nameserver ") + addr + "\n")) return -1;
    CAM_INFO("dns=%s\n\n", addr);
    return 0;
}

uint32_t net_get_dns(void) {
    std::string head;
    if (!ReadHead(__FUNCTION__, 128, &head)) return 0xFFFFFFFFu;
    std::vector<std::string> s = camcore::ResolvConfServers(head, 1, 79);
    // 0 means the file was read but named no server; otherwise the result is in network byte
    // order.
    if (s.empty()) return 0;
    return inet_addr(s[0].c_str());
}

int net_set_two_dns(const char* dns1, const char* dns2, const char* extra) {
    // Opened (and emptied) first, as before: a failed call leaves no stale list.
    FILE* f = fopen(NET_RESOLV_CONF, "we");
    if (f == nullptr) {
        CAM_ERR("file \"%s\" opened for writing error!\n\n", NET_RESOLV_CONF);
        return -1;
    }
    const bool has1 = dns1 != nullptr && dns1[0] != '\0';
    const bool has2 = dns2 != nullptr && dns2[0] != '\0';
    std::string text;
    if (!CustomizeHasVariant(4, CUSTOMIZE_DNS_LEN) && extra != nullptr && (has1 || has2) && Ipv4Text(extra) &&
        !(has1 && strcmp(extra, dns1) == 0) && !(has2 && strcmp(extra, dns2) == 0))
        text += std::string("nameserver ") + extra + "\n";
    if (has1 && UsableServer(dns1)) text += std::string("nameserver ") + dns1 + "\n";
    if (has2 && UsableServer(dns2)) text += std::string("nameserver ") + dns2 + "\n";
    if (text.size() > NET_DNS_TEXT_MAX) text.resize(NET_DNS_TEXT_MAX);
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    CAM_INFO("set dns (%s)\n\n", text.c_str());
    return 0;
}

int net_get_two_dns(char* dns1, int len1, char* dns2, int len2) {
    // Cleared before the file is read, so a failed call leaves empty strings.
    if (dns1 != nullptr && len1 > 0) dns1[0] = '\0';
    if (dns2 != nullptr && len2 > 0) dns2[0] = '\0';
    std::string head;
    if (!ReadHead(__FUNCTION__, 512, &head)) return -1;
    size_t cut = 63;
    if (len1 > 0 && static_cast<size_t>(len1) < cut) cut = static_cast<size_t>(len1);
    std::vector<std::string> s = camcore::ResolvConfServers(head, 5, cut);
    std::string a, b;
    switch (s.size()) {
    case 0: break;
    case 1: a = s[0]; break;
    case 2: a = s[0]; b = s[1]; break;
    case 3: a = s[1]; b = s[2]; break;  // the extra server comes first
    default: a = s[s.size() - 2]; b = s[s.size() - 1]; break;
    }
    CopyOut(dns1, len1, a);
    CopyOut(dns2, len2, b);
    return 0;
}

}  // extern "C"
