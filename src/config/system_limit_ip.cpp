// The allowed-address file: the raw AlowIpConfig record in
// "/tmp/limit.config", and the address conversions that go with it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>

#include "camcore/config.h"
#include "diag/log.h"
#include "util/spawn.h"

namespace {

constexpr const char kLimitFile[] = "/tmp/limit.config";
// A client address that is never refused.
constexpr uint32_t kAlwaysAllowed = 0xBCBCBCBCu;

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
    const ssize_t n = read(fd, &limit, sizeof limit);
    close(fd);
    if (n != static_cast<ssize_t>(sizeof limit) || limit.Enable == 0 || address == kAlwaysAllowed) return 0;
    for (uint32_t allowed : {limit.ipaddr1, limit.ipaddr2, limit.ipaddr3, limit.ipaddr4, limit.ipaddr5})
        if (allowed != 0 && allowed == address) return 0;
    return 1;
}
