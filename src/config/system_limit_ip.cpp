// The allowed-address file: the raw AlowIpConfig record in
// "/tmp/limit.config", and the address conversions that go with it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "camcore/config.h"
#include "diag/log.h"
#include "util/file_io.h"
#include "util/spawn.h"

namespace {

constexpr const char kLimitFile[] = "/tmp/limit.config";
// The client address that is never refused unless the device's setting
// names another (or none).
constexpr uint32_t kAlwaysAllowed = 0xBCBCBCBCu;

// The exempt address from LIMIT_IP_EXEMPT_FILE: a dotted address, or
// "none" for no exemption; the built-in one when the file is missing or
// does not hold exactly one of those.
bool ExemptAddress(uint32_t* out) {
    std::string text;
    if (!camcore::ReadWholeFile(LIMIT_IP_EXEMPT_FILE, &text, 64)) {
        *out = kAlwaysAllowed;
        return true;
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (text == "none") return false;
    struct in_addr a;
    if (inet_pton(AF_INET, text.c_str(), &a) != 1) {
        CAM_LOG_AS("IsLimitIp", DEBUG_LEVEL_ERROR, "%s holds no address, the built-in one is used\n\n",
                   LIMIT_IP_EXEMPT_FILE);
        *out = kAlwaysAllowed;
        return true;
    }
    *out = a.s_addr;
    return true;
}

}  // namespace

extern "C" uint32_t IPStr2Num(const char* text) {
    if (text == nullptr) return 0;
    struct in_addr a;
    if (inet_aton(text, &a) == 0) {
        CAM_ERR("IP is not valid\n\n");
        return 0;
    }
    return a.s_addr;
}

extern "C" char* Num2IPStr(uint32_t number) {
    struct in_addr a;
    a.s_addr = number;
    return inet_ntoa(a);
}

extern "C" int SaveLimitIp(const AlowIpConfig* config) {
    if (config == nullptr) return -1;
    if (config->Enable < 1) {
        const char* const argv[] = {"rm", "-f", kLimitFile, nullptr};
        return camcore::SpawnWait("rm", argv, nullptr, nullptr) == 0 ? 0 : -1;
    }
    const int fd = open(kLimitFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        CAM_ERR("open %s error\n\n", kLimitFile);
        return -1;
    }
    const bool written = write(fd, config, sizeof *config) == static_cast<ssize_t>(sizeof *config);
    close(fd);
    return written ? 0 : -1;
}

extern "C" int IsLimitIp(uint32_t address, int, int) {
    AlowIpConfig limit;
    const int fd = open(kLimitFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    // The whole record or nothing: a short read is not a record.
    const ssize_t n = camcore::ReadFull(fd, &limit, sizeof limit);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof limit) || limit.Enable == 0) return 0;
    uint32_t exempt;
    if (ExemptAddress(&exempt) && address == exempt) return 0;
    for (uint32_t allowed : {limit.ipaddr1, limit.ipaddr2, limit.ipaddr3, limit.ipaddr4, limit.ipaddr5})
        if (allowed != 0 && allowed == address) return 0;
    return 1;
}
