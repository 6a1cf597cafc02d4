// FTP and e-mail delivery: one worker thread per job runs the device's
// delivery program under a time limit, then removes a sent temporary file.
// Every value reaches the program as one argv entry; what is logged leaves
// the password out.
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "camcore/capability.h"
#include "camcore/charset.h"
#include "camcore/net.h"
#include "diag/log.h"
#include "net/net_internal.h"

namespace {

// Non-zero means a job is claimed or running. FtpOneFile and EmailOneFile raise their counter from
// 0 to 1 before creating the thread; a worker started without a claim raises it itself once it
// holds the mutex.
std::atomic<int> g_ftp_count{0};
std::atomic<int> g_email_count{0};
// Held by a worker for the whole run of the program, so workers of the same kind deliver one after
// another.
std::mutex ftp_mutex;
std::mutex email_mutex;

const char kHidden[] = "******";

// dst must be DELIVERY_TEXT_SIZE bytes. Longer text is cut to one byte less, and the zero fill
// keeps the last byte as terminator. Null gives an empty string.
void CopyText(char* dst, const char* src) {
    memset(dst, 0, DELIVERY_TEXT_SIZE);
    if (src != nullptr) strncpy(dst, src, DELIVERY_TEXT_SIZE - 1);
}

// Cut to at most max bytes without splitting a UTF-8 character.
void CutUtf8(std::string* s, size_t max) {
    if (s->size() <= max) return;
    // Byte n is the first to be dropped. While it is a continuation byte (10xxxxxx), the cut would
    // fall inside a character, so n moves back. With bytes 61 C3 A9 and max 2, byte 2 is A9, n
    // becomes 1, and only "a" remains.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>((*s)[n]) & 0xC0) == 0x80) --n;
    s->resize(n);
}

// The result is for log lines only: entries are not quoted, so one containing spaces cannot be
// told from two.
std::string Join(const std::vector<std::string>& argv) {
    std::string out;
    for (const std::string& a : argv) {
        if (!out.empty()) out += ' ';
        out += a;
    }
    return out;
}

void CountOff(std::atomic<int>& c) {
    int v = c.load();
    // A failed exchange reloads v, so the test for v > 0 is repeated on the current value. The
    // counter must not drop below 0, because Reserve succeeds only on exactly 0 and would then
    // refuse later jobs.
    while (v > 0 && !c.compare_exchange_weak(v, v - 1)) {
    }
}

// Background mode: the run and its reaping go on in a thread of their own.
void RunDetached(const char* func, std::vector<std::string> argv, uint32_t limit, std::string display) {
    // std::thread throws when no thread can be created. The lambda holds copies of its strings
    // because the caller deletes the job right after this returns.
    try {
        std::thread([func, argv, limit, display] { camcore::RunWithTimeout(func, argv, limit, display); }).detach();
    } catch (const std::exception&) {
        CAM_LOG_AS(func, DEBUG_LEVEL_ERROR, "create thread failed\n\n");
    }
}

// Takes ownership of job and deletes it on each path. With mode above 0 it is the body of a worker
// thread: detach, lock, count, run, remove the temporary file. Mode 0 hands the run to a
// background thread and a negative mode runs it in the caller, both without lock, count or
// removal. The return value 0 does not tell whether the delivery worked.
int ExecFtp(FTP_JOB* job, int mode, bool reserved) {
    if (job == nullptr) return -1;
    if (mode > 0) {
        // Nobody joins the worker, so it detaches itself to have its resources freed at its end.
        // The pthread call returns its error code instead of setting errno, hence strerror(rc).
        int rc = pthread_detach(pthread_self());
        if (rc != 0) {
            CAM_LOG_AS("exec_ftp_up_file", DEBUG_LEVEL_ERROR, "pthread_detach failed. err=%d, errstr=%s\n\n", rc,
                       strerror(rc));
            if (reserved) CountOff(g_ftp_count);
            delete job;
            return 0;
        }
    }
    std::unique_lock<std::mutex> lock(ftp_mutex, std::defer_lock);
    if (mode > 0) {
        lock.lock();
        // A reserved job was already counted by Reserve. Counting it again would leave 1 behind
        // after the single CountOff, and the slot would stay taken.
        if (!reserved) ++g_ftp_count;
    }
    const FTPConfig* s = job->server;
    std::string host, user = "anonymous", pass = "anonymous";
    int port = 21;
    if (s != nullptr) {
        host.assign(s->ServerIP, strnlen(s->ServerIP, sizeof s->ServerIP));
        port = s->ServerPort;
        // An empty user name keeps the anonymous login as a pair, so a password stored without a
        // name is not used.
        if (s->Username[0] != '\0') {
            user.assign(s->Username, strnlen(s->Username, sizeof s->Username));
            pass.assign(s->Password, strnlen(s->Password, sizeof s->Password));
        }
    }
    std::vector<std::string> argv = {FTP_UP_SCRIPT, host, user, pass, job->remote_dir, job->local_dir,
                                     job->file_name, std::to_string(port), job->extra};
    std::vector<std::string> shown = argv;
    // Index 3 is the password in the list above. The arguments are positional, so a change in
    // their order has to be followed here or the password reaches the log.
    shown[3] = kHidden;
    const std::string display = Join(shown);
    if (mode == 0)
        RunDetached("exec_ftp_up_file", argv, FTP_TIMEOUT_MS, display);
    else
        camcore::RunWithTimeout("exec_ftp_up_file", argv, FTP_TIMEOUT_MS, display);
    if (mode > 0) {
        // The file goes before the count does, so that a new job cannot claim the slot while this
        // one is still cleaning up.
        CheckRemoveTempFile(job->local_dir, job->file_name);
        lock.unlock();
        CountOff(g_ftp_count);
    }
    delete job;
    return 0;
}

// The tm fields are offsets: tm_year 124 prints as 2024 and tm_mon 2 as 03.
std::string LocalStamp() {
    time_t now = time(nullptr);
    struct tm tm;
    localtime_r(&now, &tm);
    char buf[80];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
             tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

// For fixed-size fields that may be filled to the last byte without a terminator; reading stops at
// size.
std::string Field(const char* p, size_t size) { return std::string(p, strnlen(p, size)); }

// Uses job, mode and reserved just as ExecFtp does, with the mail counter and mutex. A missing
// server or bad group skips only the sending; the cleanup at the end still runs.
int ExecMail(EMAIL_JOB* job, int mode, bool reserved) {
    if (job == nullptr) return -1;
    if (mode > 0) {
        int rc = pthread_detach(pthread_self());
        if (rc != 0) {
            CAM_LOG_AS("my_email", DEBUG_LEVEL_ERROR, "pthread_detach failed. err=%d, errstr=%s\n\n", rc,
                       strerror(rc));
            if (reserved) CountOff(g_email_count);
            delete job;
            return 0;
        }
    }
    std::unique_lock<std::mutex> lock(email_mutex, std::defer_lock);
    if (mode > 0) {
        lock.lock();
        if (!reserved) ++g_email_count;
    }
    const SMTPList* s = job->server;
    const std::string text = Field(job->text, sizeof job->text);
    if (s == nullptr || job->group < 0 || job->group >= SERVER_SMTP_COUNT) {
        // A group outside the record would read past it.
        CAM_LOG_AS("my_email", DEBUG_LEVEL_ERROR, "no server or receiver group %d\n\n", job->group);
    } else {
        const SMTPConfig& g = s->receiver[job->group];
        const std::string prefix = Field(g.Subject, sizeof g.Subject);
        std::string subject, body;
        // Group 0 is the alarm mail: the subject carries the local time and falls back to a fixed
        // text without a prefix. The other groups put the attachment's name in the subject.
        if (job->group == 0) {
            subject = prefix.empty() ? "IP Camera Alarm " + LocalStamp() : prefix + " " + LocalStamp();
            body = text + "\r\nEvent type:<IP Camera AI Detection>\r\n";
        } else {
            subject = prefix + " " + job->attach_name;
            body = text + "\r\n" +
                   "Sent by vq ip camera automatically, PLEASE DO NOT REPLY!\r\nSee attached file for detail.\r\n";
        }
        CutUtf8(&subject, 127);
        // The body is cut before the serial number is added, so a long text cannot push that line
        // out at this step. The later cut applies the limit for the whole content.
        CutUtf8(&body, 1023);
        char sn[DEVICE_SN_TEXT_SIZE] = "";
        if (GetSN(sn) == 0) body += std::string("Device SN: <") + sn + ">";
        CutUtf8(&body, MAIL_CONTENT_MAX);
        std::vector<std::string> argv = {
            MAIL_PROGRAM,
            "server_name=" + Field(s->ServerIP, sizeof s->ServerIP),
            "server_port=" + std::to_string(s->ServerPort),
            "mode=" + std::to_string(s->Auth - 1),
            "authentication=1",
            "user_name=" + Field(s->Username, sizeof s->Username),
            "user_pwd=" + Field(s->Password, sizeof s->Password),
            "mail_subject=" + subject,
            "mail_content=" + body,
            std::string("attachments=") + job->attach_dir + "/" + job->attach_name,
            "mail_from=" + Field(s->FromEmail, sizeof s->FromEmail),
            "mail_to=" + Field(g.ToEmail, sizeof g.ToEmail),
        };
        const std::string cc = Field(g.CcEmail, sizeof g.CcEmail);
        // Added at the end and only when set, so the positions of the entries above, on which the
        // masking relies, do not shift.
        if (!cc.empty()) argv.push_back("mail_cc=" + cc);
        std::vector<std::string> shown = argv;
        // Index 6 is user_pwd, counting the program itself as 0. An entry inserted before it must
        // move this index as well.
        shown[6] = std::string("user_pwd=") + kHidden;
        const std::string display = Join(shown);
        CAM_LOG_AS("my_email", DEBUG_LEVEL_INFO, "begin: %s\n\n", display.c_str());
        if (mode == 0)
            RunDetached("my_email", argv, MAIL_TIMEOUT_MS, display);
        else
            camcore::RunWithTimeout("my_email", argv, MAIL_TIMEOUT_MS, display);
        CAM_LOG_AS("my_email", DEBUG_LEVEL_INFO, "complete: %s\n\n", display.c_str());
    }
    if (mode > 0) {
        CheckRemoveTempFile(job->attach_dir, job->attach_name);
        CountOff(g_email_count);
        lock.unlock();
    }
    delete job;
    return 0;
}

// Thread entry for a job whose slot FtpOneFile has claimed; passing true keeps ExecFtp from
// counting it twice.
void* ReservedFtp(void* job) {
    ExecFtp(static_cast<FTP_JOB*>(job), 1, true);
    return nullptr;
}

void* ReservedMail(void* job) {
    ExecMail(static_cast<EMAIL_JOB*>(job), 1, true);
    return nullptr;
}

// Claims the one job slot: two starters racing each other cannot both win.
bool Reserve(std::atomic<int>& c) {
    // A failed exchange overwrites zero with the current count, so it is a fresh local in each
    // call. The strong form is needed because there is no retry: the weak one may fail for no
    // reason and report a free slot as busy.
    int zero = 0;
    return c.compare_exchange_strong(zero, 1);
}

}  // namespace

extern "C" {

// Only a snapshot: another thread may claim the slot right after it, so a caller must still check
// the result of FtpOneFile.
int CanFtpFile(void) { return g_ftp_count.load() == 0 ? 1 : 0; }
int CanEmailFile(void) { return g_email_count.load() == 0 ? 1 : 0; }

// Thread entry for a job without a claimed slot. The job must come from new, since ExecFtp deletes
// it, and the creator must not join the thread, which detaches itself.
void* ftp_thread(void* job) {
    exec_ftp_up_file(static_cast<FTP_JOB*>(job), 1);
    return nullptr;
}

void* email_thread(void* job) {
    my_email(static_cast<EMAIL_JOB*>(job), 1);
    return nullptr;
}

int exec_ftp_up_file(FTP_JOB* job, int mode) { return ExecFtp(job, mode, false); }
int my_email(EMAIL_JOB* job, int mode) { return ExecMail(job, mode, false); }

// Returns 1 once the worker is started, not when the file has arrived, and -1 when the slot is
// taken or no thread can be created. The texts are copied, but server is kept as a pointer and
// must stay valid until the worker has read it.
int FtpOneFile(const FTPConfig* server, const char* local_dir, const char* file_name, const char* remote_dir,
               const char* extra) {
    if (!Reserve(g_ftp_count)) {
        CAM_ERR("too many ftp thread!!!\n\n");
        // A refused job is not queued, so its temporary file is removed here; no worker will do
        // it.
        CheckRemoveTempFile(local_dir, file_name);
        return -1;
    }
    FTP_JOB* job = new FTP_JOB();
    job->server = server;
    CopyText(job->local_dir, local_dir);
    CopyText(job->file_name, file_name);
    CopyText(job->remote_dir, remote_dir);
    CopyText(job->extra, extra);
    pthread_t t;
    int rc = pthread_create(&t, nullptr, ReservedFtp, job);
    // The worker did not start, so everything it would have released is released here: file, job
    // and slot. After a successful create the job belongs to the worker and must not be touched.
    if (rc != 0) {
        CAM_ERR("create ftp thread failed,  err=%d, errstr=%s\n\n", rc, strerror(rc));
        CheckRemoveTempFile(local_dir, file_name);
        delete job;
        CountOff(g_ftp_count);
        return -1;
    }
    return 1;
}

// The mail counterpart of FtpOneFile, with the same results, cleanup and demand on the server
// pointer. group is not checked here but in ExecMail, so a bad one still returns 1.
int EmailOneFile(const SMTPList* server, int group, const char* attach_dir, const char* attach_name,
                 const char* text) {
    if (!Reserve(g_email_count)) {
        CAM_ERR("too many email thread!!!\n\n");
        CheckRemoveTempFile(attach_dir, attach_name);
        return -1;
    }
    EMAIL_JOB* job = new EMAIL_JOB();
    memset(job, 0, sizeof *job);
    job->server = server;
    job->group = group;
    CopyText(job->attach_dir, attach_dir);
    CopyText(job->attach_name, attach_name);
    // Converted to UTF-8 here because CutUtf8 later looks for character borders in that encoding.
    // With a null text the zeroed field stays empty.
    if (text != nullptr) str_gb2312_2_utf8(text, job->text, sizeof job->text);
    pthread_t t;
    int rc = pthread_create(&t, nullptr, ReservedMail, job);
    if (rc != 0) {
        CAM_ERR("create email thread failed,  err=%d, errstr=%s\n\n", rc, strerror(rc));
        CheckRemoveTempFile(attach_dir, attach_name);
        delete job;
        CountOff(g_email_count);
        return -1;
    }
    return 1;
}

// Returns 0 when the file is gone, 1 when there is nothing to do because dir is not a temporary
// directory or an argument is null, and -1 when removal is refused or fails. The directory must
// match exactly: "/tmp/" or "/tmp/other" gives 1 and the file stays.
int CheckRemoveTempFile(const char* dir, const char* name) {
    if (dir == nullptr || name == nullptr) return 1;
    const bool tmp = strcmp(dir, "/tmp") == 0;
    const bool record = strcmp(dir, "/tmp/record") == 0;
    if (!tmp && !record) return 1;
    // Only the job's own file: a bare name, never a path out of the directory.
    if (name[0] == '\0' || strchr(name, '/') != nullptr || strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        CAM_ERR("refused to remove %s/%s\n\n", dir, name);
        return -1;
    }
    if (tmp)
        CAM_INFO("path is /tmp, remove %s/%s!!!\n\n", dir, name);
    else
        CAM_INFO("path is /tmp/record, remove %s/%s!!!\n\n", dir, name);
    std::string path = std::string(dir) + "/" + name;
    struct stat st;
    // lstat looks at the entry itself, so a link to a directory is not taken for one and only the
    // link is unlinked.
    if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return -1;
    // A file that is already missing counts as removed, so a second call for the same job does no
    // harm.
    if (unlink(path.c_str()) == 0 || errno == ENOENT) return 0;
    return -1;
}

}  // extern "C"
