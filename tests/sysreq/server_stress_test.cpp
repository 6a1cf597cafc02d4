// Stress against the reference system server: several client processes,
// each with several threads, issue mixed configuration reads and writes,
// logins with session checks and device commands.  Every reply matches its
// request, nothing is lost, and the configuration file is a whole document
// whenever it is looked at.  CAMCORE_STRESS_PROCS, CAMCORE_STRESS_THREADS
// and CAMCORE_STRESS_SECONDS set the size (default 4 x 2 for 3 s; the full
// run is 8 x 4 for 20 s).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "camcore/sysreq_requests.h"
#include "support/sandbox.h"
#include "sysreq_support.h"
#include "util/xml_doc.h"

using namespace sysreqtest;

namespace {

int Env(const char* name, int fallback) {
    const char* v = getenv(name);
    return v && atoi(v) > 0 ? atoi(v) : fallback;
}

const int kZones[] = {480, 720, 1200};

bool KnownZone(int z) {
    for (int k : kZones)
        if (z == k) return true;
    return false;
}

// One thread's mix; the number of failed or mismatched requests.
int Mix(unsigned seed, time_t end, int* done) {
    int faults = 0;
    while (time(nullptr) < end) {
        const unsigned op = rand_r(&seed) % 4;
        if (op == 0) {
            TimeConfig t;
            if (MsgGetTimeConfig(&t) != 0 || !KnownZone(t.TimeZone)) ++faults;
        } else if (op == 1) {
            TimeConfig t;
            if (MsgGetTimeConfig(&t) != 0) {
                ++faults;
            } else {
                t.TimeZone = kZones[rand_r(&seed) % 3];
                if (MsgSetTimeConfig(&t) != 0) ++faults;
            }
        } else if (op == 2) {
            char group[32] = "", session[40] = "";
            if (MsgUserLogin("admin", "stress-pass", group, session) != 0 || strcmp(group, "Administrators") != 0 ||
                strlen(session) != 32 || MsgUserCheckSession(session) != 0 || MsgUserLogout(session) != 0)
                ++faults;
        } else {
            const int v = static_cast<int>(rand_r(&seed) % 2);
            if (MsgSetRelayStatus(v) != 0) ++faults;
            if (MsgGetRelayStatus() < 0) ++faults;
        }
        __atomic_add_fetch(done, 1, __ATOMIC_RELAXED);
    }
    return faults;
}

std::string Document() {
    UserConfig u;
    memset(&u, 0, sizeof u);
    u.count = 1;
    strcpy(u.account[0].Username, "admin");
    strcpy(u.account[0].Password, "stress-pass");
    strcpy(u.account[0].Group, "Administrators");
    TimeConfig t;
    memset(&t, 0, sizeof t);
    t.TimeZone = 720;
    char* users = XMLGET_UserConfig(&u, 0);
    char* time = XMLGET_TimeConfig(&t);
    std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<IPCConfig><SystemConfig>";
    doc += time ? time : "";
    doc += users ? users : "";
    doc += "</SystemConfig></IPCConfig>\n";
    free(users);
    free(time);
    return doc;
}

}  // namespace

TEST(ServerStress, MixedRequestsFromManyProcessesAndThreads) {
    ASSERT_TRUE(camtest::InSandbox());
    camtest::WriteFile("/mnt/nand/config.xml", Document());
    const int server = camtest::SpawnTool(camtest::ToolPath("system_server"));
    ASSERT_GT(server, 0);
    const int procs = Env("CAMCORE_STRESS_PROCS", 4), threads = Env("CAMCORE_STRESS_THREADS", 2);
    const int seconds = Env("CAMCORE_STRESS_SECONDS", 3);
    // Client indices with a slot of their own (not the system server's).
    std::vector<int> indices;
    for (const ShmOffsetEntry* e = s_shmoffset_array; e->process != 0; ++e)
        if (e->process != 1 && e->process != 2) indices.push_back(e->process);
    ASSERT_GE(static_cast<int>(indices.size()), procs);

    const time_t end = time(nullptr) + seconds + 1;
    std::vector<pid_t> kids;
    for (int p = 0; p < procs; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            debug_setlevel(0);
            int ready = -1;
            for (int i = 0; i < 500 && ready != 0; ++i) {
                ready = SystemMsgDrvInit(indices[static_cast<size_t>(p)]);
                if (ready != 0) usleep(10000);
            }
            if (ready != 0) _exit(100);
            int done = 0, faults = 0;
            std::vector<std::thread> ts;
            std::vector<int> f(static_cast<size_t>(threads), 0);
            for (int t = 0; t < threads; ++t)
                ts.emplace_back([&, t] { f[static_cast<size_t>(t)] = Mix(static_cast<unsigned>(p * 100 + t), end, &done); });
            for (auto& t : ts) t.join();
            for (int x : f) faults += x;
            if (done < 10) _exit(101);
            _exit(faults > 99 ? 99 : faults);
        }
        kids.push_back(pid);
    }
    // Meanwhile the file on flash is always a whole document.
    int looks = 0, broken = 0;
    while (time(nullptr) < end) {
        const std::string text = camtest::ReadFile("/mnt/nand/config.xml");
        ++looks;
        if (text.empty() || !camcore::xml::WellFormed(text.data(), text.size())) ++broken;
        usleep(20000);
    }
    for (pid_t k : kids) {
        int status = WaitExit(k, seconds + 120);
        EXPECT_TRUE(WIFEXITED(status)) << k;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "client process " << k << " (100: no channel, 101: too few requests)";
    }
    EXPECT_GT(looks, 0);
    EXPECT_EQ(broken, 0);
    kill(server, SIGTERM);
    WaitExit(server);
}
