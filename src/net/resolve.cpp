// Host-name lookup that cannot hang its caller.  The resolver runs in a
// detached thread that shares the lookup with the caller; a caller that
// gives up just drops its share, and the late answer goes nowhere.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "camcore/net.h"
#include "diag/log.h"

namespace {

struct Lookup {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    uint32_t result = 0;
    std::string name;
};

uint32_t Resolve(const char* func, const char* name) {
    if (name == nullptr || name[0] == '\0') return 0;
    struct addrinfo* res = nullptr;
    int rc = getaddrinfo(name, nullptr, nullptr, &res);
    if (rc != 0) {
        int e = errno;
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "getaddrinfo failed with %d. errorno: %d (%s)\n\n", rc, e,
                   gai_strerror(rc));
        return 0;
    }
    uint32_t found = 0;
    bool have = false;
    int i = 0;
    for (struct addrinfo* p = res; p != nullptr; p = p->ai_next, ++i) {
        uint32_t addr = 0;
        char text[INET_ADDRSTRLEN] = "NULL";
        if (p->ai_family == AF_INET && p->ai_addr != nullptr) {
            struct sockaddr_in sin;
            memcpy(&sin, p->ai_addr, sizeof sin);
            addr = sin.sin_addr.s_addr;
            inet_ntop(AF_INET, &sin.sin_addr, text, sizeof text);
            // The first IPv4 result: an IPv6 one listed first has no
            // 32-bit form.
            if (!have) {
                found = addr;
                have = true;
            }
        }
        CAM_LOG_AS(func, DEBUG_LEVEL_INFO, "%2d. ai_protocol=%u, IP=%u(%s)\n\n", i,
                   static_cast<unsigned>(p->ai_protocol), addr, text);
    }
    freeaddrinfo(res);
    return found;
}

}  // namespace

extern "C" {

uint32_t gethostbyname_ex(const char* name) { return Resolve(__FUNCTION__, name); }
uint32_t WS_getIpFromName(const char* name) { return Resolve(__FUNCTION__, name); }

uint32_t thread_gethostbyname(const char* name) {
    CAM_INFO("start gethostbyname(%s)\n\n", name ? name : "");
    uint32_t r = gethostbyname_ex(name);
    CAM_INFO("after gethostbyname(%s)\n\n", name ? name : "");
    return r;
}

}  // extern "C"

// The resolver thread: it owns a share of the lookup, so a caller that has
// given up leaves it nothing dangling.
static void* ResolverThread(void* arg) {
    std::unique_ptr<std::shared_ptr<Lookup>> own(static_cast<std::shared_ptr<Lookup>*>(arg));
    std::shared_ptr<Lookup> l = *own;
    pthread_detach(pthread_self());
    uint32_t r = thread_gethostbyname(l->name.c_str());
    {
        std::lock_guard<std::mutex> g(l->m);
        l->result = r;
        l->done = true;
    }
    l->cv.notify_all();
    return nullptr;
}

extern "C" {

uint32_t gethostbyname_timeout(const char* name, unsigned seconds) {
    auto l = std::make_shared<Lookup>();
    l->name = name ? name : "";
    auto* share = new std::shared_ptr<Lookup>(l);
    pthread_t t;
    int rc = pthread_create(&t, nullptr, ResolverThread, share);
    if (rc != 0) {
        delete share;
        printf("pthread_create error: %s\n", strerror(rc));
        return 0;
    }
    std::unique_lock<std::mutex> g(l->m);
    if (seconds == 0) {
        l->cv.wait(g, [&] { return l->done; });
    } else if (!l->cv.wait_for(g, std::chrono::seconds(seconds), [&] { return l->done; })) {
        CAM_INFO("timeout gethostbyname(), pthread_kill %d\n\n", 0);
        return 0;
    }
    return l->result;
}

}  // extern "C"
