/* Memory probe: one main path of a camcore client per run, so that its peak
 * heap and resident size can be measured from outside (bench/report.sh).
 *
 *   probe runtime      nothing: the C runtime alone (linked without camcore)
 *   probe loaded       camcore loaded, nothing called
 *   probe client       the request channel opened and the configuration read
 *                      from the system server
 *   probe mktree ROOT  fills ROOT as a full card (4 event types x 31 days x
 *                      1440 recordings); not measured
 *   probe search       one month's record search over that card
 *
 * Run on a scratch device: it uses the real keys and storage roots. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef PROBE_RUNTIME_ONLY
#include <camcore/diag.h>
#include <camcore/ipc.h>
#include <camcore/storage.h>
#include <camcore/sysreq.h>
#endif

#ifndef PROBE_RUNTIME_ONLY
/* The reference system server's whole-document read (tools/system_server). */
#define REF_GET_CONFIG 9006

static int client(void)
{
    void* data = NULL;
    int length = 0;
    debug_setlevel(0);
    if (SystemMsgDrvInit(PROC_WEB) != 0) return 1;
    if (MsgGetModuleConfig(REF_GET_CONFIG, &data, &length, 1) != 0 || length <= 0) return 1;
    printf("configuration: %d bytes\n", length);
    free(data);
    SystemMsgDrvRelease();
    return 0;
}

static int mktree(const char* root)
{
    static const char* const types[] = {"manual", "schedule", "motion", "alarm"};
    char d[128], f[160];
    for (int t = 0; t < 4; ++t) {
        snprintf(d, sizeof d, "%s/%s", root, types[t]);
        mkdir(d, 0755);
        for (int day = 1; day <= 31; ++day) {
            snprintf(d, sizeof d, "%s/%s/202401%02d", root, types[t], day);
            mkdir(d, 0755);
            for (int m = 0; m < 1440; ++m) {
                snprintf(f, sizeof f, "%s/%02d%02d00-av_1.avi", d, m / 60, m % 60);
                int fd = open(f, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
                if (fd < 0) return 1;
                close(fd);
            }
        }
    }
    return 0;
}

static int search(void)
{
    debug_setlevel(0);
    TAG_RECORD_FILE_ENTRY* l = query_record_file_fast(0, 2024, 1, 1, 0, 0, 0, 2024, 1, 31, 23, 59, 59);
    int n = CountSearchResult(l);
    FreeSearchResult(l);
    printf("search: %d recordings\n", n);
    return n == RECORD_MAX_FILES ? 0 : 1;
}
#endif

/* The dirty private pages at exit: what this process holds that no other
 * shares (heap, stacks, written data of every library). */
static void print_private(void)
{
    FILE* f = fopen("/proc/self/smaps_rollup", "r");
    char line[256];
    long kb = 0, v;
    if (!f) return;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "Private_Dirty: %ld kB", &v) == 1) kb += v;
    fclose(f);
    printf("private_dirty_kb %ld\n", kb);
}

int main(int argc, char** argv)
{
    const char* what = argc > 1 ? argv[1] : "";
    atexit(print_private);
    if (strcmp(what, "runtime") == 0) return 0;
#ifndef PROBE_RUNTIME_ONLY
    if (strcmp(what, "loaded") == 0) { (void)GetCurrentTimeStamp(); return 0; }
    if (strcmp(what, "client") == 0) return client();
    if (strcmp(what, "mktree") == 0 && argc > 2) return mktree(argv[2]);
    if (strcmp(what, "search") == 0) return search();
#endif
    fprintf(stderr, "usage: probe runtime|loaded|client|mktree ROOT|search\n");
    return 2;
}
