// FTP uploads and alarm mails through the device's delivery programs (the
// project's scripts over curl) to real servers in the namespace; commands
// under a time limit.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "camcore/capability.h"
#include "camcore/net.h"
#include "net_support.h"
#include "support/fake_time.h"
#include "support/output.h"
#include "support/sandbox.h"

using nettest::Exists;
using nettest::Ok;

namespace {

// CAMCORE_SOURCE_DIR has to be a string literal, because it is joined to the path by literal
// concatenation. The trailing slash stays, since callers append bare script names.
const std::string kSrc = CAMCORE_SOURCE_DIR "/tests/net/";
// A space, a semicolon, a command substitution and backquotes: a shell that met this unquoted
// would split or expand it. Finding it whole as one recorded argument shows that neither happened.
const char kFtpPass[] = "pa ss;$(x)`y`";
const char kMailPass[] = "mail pass;$(x)";

// A server script of ours, run by Debian's Python; stopped with its group.
class Server {
public:
    // The child runs the script with the root directory and a port file path; the parent then
    // waits for that file and reads the port from it. If the file does not come, port_ stays 0,
    // which is why each test asserts port() > 0 before going on. The port file lies beside the
    // root, not in it: "/mnt/nand/ftp" gives "/mnt/nand/ftp.port".
    Server(const std::string& script, const std::string& root) {
        const std::string port_file = root + ".port";
        pid_ = fork();
        if (pid_ == 0) {
            // Makes the child the leader of a new process group whose id is its own pid. The
            // destructor's kill(-pid_) needs this group; without it the negative number would name
            // no group.
            setpgid(0, 0);
            execl("/usr/bin/python3", "python3", (kSrc + script).c_str(), root.c_str(), port_file.c_str(), nullptr);
            // Reached only when execl fails. _exit skips the exit handlers and the buffered output
            // copied from the test process, which would otherwise run or print a second time.
            _exit(127);
        }
        // std::stoi throws when the text does not start with a number, so the script must have its
        // port in the file by the time the wait ends.
        if (nettest::WaitFile(port_file)) port_ = std::stoi(camtest::ReadFile(port_file));
    }
    ~Server() {
        // The guard also covers a failed fork: with pid_ at -1 the next call would become kill(1,
        // SIGKILL), aimed at process 1.
        if (pid_ > 0) {
            kill(-pid_, SIGKILL);
            // Reaps the killed child, so no zombie is left behind for later tests.
            waitpid(pid_, nullptr, 0);
        }
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

// Puts the project's scripts at the two paths the delivery code runs. Tests that need a stub write
// their own file to those paths and do not call this.
void InstallTools() {
    nettest::Install(kSrc + "ftp_up.sh", FTP_UP_SCRIPT);
    nettest::Install(kSrc + "mail.sh", MAIL_PROGRAM);
}

// Repeatable test data that takes all byte values, zero and line feed included. i * 131 repeats
// every 256 bytes, so i >> 9 adds one for each 512-byte block and makes neighbouring blocks
// differ. With seed 1, byte 0 is 7, byte 1 is 138, and byte 512 is 8 instead of 7 again.
std::string Bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 9)) & 0xFF);
    return s;
}

// Both kinds of job must be free in the same pass. It tells only that nothing is counted now, so
// call it after the job has been counted; called too early it returns true before the work has
// begun.
bool WaitIdle() {
    for (int i = 0; i < 3000; ++i) {  // 30 s at most
        if (CanFtpFile() && CanEmailFile()) return true;
        usleep(10000);
    }
    return false;
}

FTPConfig FtpServer(int port, const char* user, const char* pass) {
    FTPConfig c;
    // Zeroes the record so that fields not set below are 0 or empty. The strcpy calls rely on the
    // caller's texts fitting their fields.
    memset(&c, 0, sizeof c);
    strcpy(c.ServerIP, "127.0.0.1");
    c.ServerPort = port;
    strcpy(c.Username, user);
    strcpy(c.Password, pass);
    return c;
}

// Splits the call log into one argument list per line. Each argument is ended, not separated, by
// the character 037, so spaces and empty arguments survive: "a", 037, 037, "b", 037 gives {"a",
// "", "b"}. Text after the last 037 is dropped, and an argument holding a line feed would be read
// as two calls.
std::vector<std::vector<std::string>> FtpCalls() {
    std::vector<std::vector<std::string>> out;
    std::string all = camtest::ReadFile("/tmp/ftp_up.calls");
    size_t pos = 0;
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        // A last line without a line feed runs to the end of the text; pos then becomes size + 1
        // and the loop ends.
        if (end == std::string::npos) end = all.size();
        std::vector<std::string> argv;
        std::string line = all.substr(pos, end - pos), cur;
        for (char c : line) {
            if (c == '\037') {
                argv.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        out.push_back(argv);
        pos = end + 1;
    }
    return out;
}

// cmp -s prints nothing and answers by exit status alone: 0 for equal bytes, anything else for a
// difference or a missing file. A missing upload therefore fails the check too.
bool SameFile(const std::string& a, const std::string& b) { return Ok({"cmp", "-s", a, b}); }

}  // namespace

TEST(NetFtp, UploadReachesTheServerAndTheTempFileGoes) {
    InstallTools();
    Server ftp("ftp_server.py", "/mnt/nand/ftp");
    ASSERT_GT(ftp.port(), 0);
    const std::string data = Bytes(300 * 1024, 1);
    // A second copy to compare with, because the uploaded file in /tmp is expected to be deleted
    // once the job ends.
    camtest::WriteFile("/mnt/nand/ref.jpg", data);
    camtest::WriteFile("/tmp/snap 1.jpg", data);
    FTPConfig cfg = FtpServer(ftp.port(), "cam", kFtpPass);
    // The wait is inside the captured block, so what the background job prints is in the text as
    // well. A failed ASSERT in here leaves only the lambda; the checks below still run.
    std::string said = camtest::Said([&] {
        EXPECT_EQ(FtpOneFile(&cfg, "/tmp", "snap 1.jpg", "alarm/cam1", "x;y"), 1);
        EXPECT_EQ(CanFtpFile(), 0);
        ASSERT_TRUE(WaitIdle());
    });
    EXPECT_TRUE(SameFile("/mnt/nand/ftp/cam/alarm/cam1/snap 1.jpg", "/mnt/nand/ref.jpg"));
    EXPECT_FALSE(Exists("/tmp/snap 1.jpg"));
    auto calls = FtpCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The upload program's argument order: host, user, password, remote directory, local
    // directory, file name, port, and the last text of the call. The stubs further down depend on
    // it when they take the file name from $6.
    const std::vector<std::string> want = {"127.0.0.1", "cam",  kFtpPass, "alarm/cam1", "/tmp",
                                           "snap 1.jpg", std::to_string(ftp.port()), "x;y"};
    EXPECT_EQ(calls[0], want);
    EXPECT_EQ(said.find(kFtpPass), std::string::npos) << said;
    EXPECT_NE(said.find("normal finished"), std::string::npos);
}

// An empty user name turns both name and password into "anonymous", and the password given is
// dropped. A file outside /tmp must still be there after the upload, unlike the one in the test
// above.
TEST(NetFtp, AnonymousFromStorageKeepsTheFile) {
    InstallTools();
    Server ftp("ftp_server.py", "/mnt/nand/ftp");
    ASSERT_GT(ftp.port(), 0);
    camtest::WriteFile("/mnt/mmc0/rec.mp4", Bytes(40000, 2));
    FTPConfig cfg = FtpServer(ftp.port(), "", "ignored");
    ASSERT_EQ(FtpOneFile(&cfg, "/mnt/mmc0", "rec.mp4", "up", ""), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(SameFile("/mnt/nand/ftp/anon/up/rec.mp4", "/mnt/mmc0/rec.mp4"));
    auto calls = FtpCalls();
    ASSERT_EQ(calls.size(), 1u);
    // The empty last text must still be passed as an eighth argument. The size is asserted first
    // because the lines below index into the list.
    ASSERT_EQ(calls[0].size(), 8u);
    EXPECT_EQ(calls[0][1], "anonymous");
    EXPECT_EQ(calls[0][2], "anonymous");
}

// One upload runs at a time. The stub holds the slot until /tmp/go appears, or for about 30 s
// (1500 turns of 0.02 s), so the second request is sure to meet a busy slot.
TEST(NetFtp, BusyRefusesAndRemovesOnlyTheRefusedFile) {
    // An upload program that holds on until the test lets it go.
    camtest::WriteFile(FTP_UP_SCRIPT, "#!/bin/sh\nfor i in $(seq 1500); do [ -e /tmp/go ] && exit 0; sleep 0.02; done\n");
    chmod(FTP_UP_SCRIPT, 0755);
    mkdir("/tmp/record", 0755);
    camtest::WriteFile("/tmp/record/a.jpg", "a");
    camtest::WriteFile("/tmp/record/other.jpg", "o");
    camtest::WriteFile("/tmp/second.jpg", "2");
    FTPConfig cfg = FtpServer(21, "cam", "x");
    ASSERT_EQ(FtpOneFile(&cfg, "/tmp/record", "a.jpg", "r", ""), 1);
    EXPECT_EQ(CanFtpFile(), 0);
    // A refused request returns -1 and still deletes its own temp file, although nothing was sent.
    // The running job's file must be left until that job ends.
    EXPECT_EQ(FtpOneFile(&cfg, "/tmp", "second.jpg", "r", ""), -1);
    EXPECT_FALSE(Exists("/tmp/second.jpg"));
    EXPECT_TRUE(Exists("/tmp/record/a.jpg"));
    camtest::WriteFile("/tmp/go", "");
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Exists("/tmp/record/a.jpg"));
    EXPECT_TRUE(Exists("/tmp/record/other.jpg"));  // another job's file stays
    // Shows that the slot is free again after a refusal and a finished job. /tmp/go still exists,
    // so this stub run ends at once.
    EXPECT_EQ(FtpOneFile(&cfg, "/tmp/record", "other.jpg", "r", ""), 1);
    ASSERT_TRUE(WaitIdle());
}

// Calls the upload step in the test's own thread, without the job counting or the file removal of
// FtpOneFile. The stub writes one argument per line to a file named after its process id.
TEST(NetFtp, DirectModes) {
    camtest::WriteFile(FTP_UP_SCRIPT, "#!/bin/sh\nprintf '%s\\n' \"$@\" > /tmp/args.$$\n");
    chmod(FTP_UP_SCRIPT, 0755);
    EXPECT_EQ(exec_ftp_up_file(nullptr, -1), -1);
    FTPConfig cfg = FtpServer(2121, "u", "p");
    FTP_JOB* job = new FTP_JOB();
    job->server = &cfg;
    strcpy(job->local_dir, "/tmp");
    strcpy(job->file_name, "keep.jpg");
    camtest::WriteFile("/tmp/keep.jpg", "k");
    EXPECT_EQ(exec_ftp_up_file(job, -1), 0);  // waits, no clean-up
    EXPECT_TRUE(Exists("/tmp/keep.jpg"));
    std::string args = nettest::Run({"sh", "-c", "cat /tmp/args.*"});
    // Eight lines for eight arguments. The fourth and the last are empty because the remote
    // directory and the final text were not set in the job.
    EXPECT_EQ(args, "127.0.0.1\nu\np\n\n/tmp\nkeep.jpg\n2121\n\n");
}

// Removal works only for a plain file name directly in "/tmp" or "/tmp/record". Even "/tmp/" with
// a trailing slash is refused.
TEST(NetFtp, RemovalStaysInItsPlace) {
    mkdir("/tmp/record", 0755);
    camtest::WriteFile("/tmp/record/x", "x");
    camtest::WriteFile("/tmp/x", "x");
    camtest::WriteFile("/mnt/nand/keep", "k");
    // Each climbing path really leads to the file from one of the two directories:
    // "../mnt/nand/keep" from /tmp and "../../mnt/nand/keep" from /tmp/record. The others name a
    // directory, nothing, or a file one level down.
    for (const char* bad : {"../mnt/nand/keep", "..", ".", "", "sub/x", "../../mnt/nand/keep"}) {
        EXPECT_NE(CheckRemoveTempFile("/tmp", bad), 0) << bad;
        EXPECT_NE(CheckRemoveTempFile("/tmp/record", bad), 0) << bad;
    }
    EXPECT_NE(CheckRemoveTempFile("/mnt/nand", "keep"), 0);
    EXPECT_NE(CheckRemoveTempFile("/tmp/", "x"), 0);
    EXPECT_TRUE(Exists("/mnt/nand/keep"));
    EXPECT_TRUE(Exists("/tmp/record"));
    EXPECT_EQ(CheckRemoveTempFile("/tmp", "x"), 0);
    EXPECT_EQ(CheckRemoveTempFile("/tmp/record", "x"), 0);
    EXPECT_FALSE(Exists("/tmp/x"));
    EXPECT_FALSE(Exists("/tmp/record/x"));
}

TEST(NetFtp, HostileValuesRunNothing) {
    InstallTools();
    Server ftp("ftp_server.py", "/mnt/nand/ftp");
    ASSERT_GT(ftp.port(), 0);
    // The first four values run a command if a shell reads them, by separator, substitution,
    // backquotes or a new line. The last one climbs out of a directory instead, so it tests path
    // handling.
    const char* const hostile[] = {";touch /tmp/pwned", "$(touch /tmp/pwned)", "`touch /tmp/pwned`",
                                   "a\ntouch /tmp/pwned", "../../../../tmp/pwned"};
    for (const char* bad : hostile) {
        camtest::WriteFile("/mnt/mmc0/f.jpg", "data");
        FTPConfig cfg = FtpServer(ftp.port(), "cam", kFtpPass);
        // Every text argument at once, and the server record's texts.
        ASSERT_EQ(FtpOneFile(&cfg, "/mnt/mmc0", "f.jpg", bad, bad), 1);
        ASSERT_TRUE(WaitIdle());
        // Now the value is also the user, the password, the local directory and the file name. A
        // result of 1 means only that the job was accepted; there is no such file to send.
        FTPConfig cfg2 = FtpServer(ftp.port(), bad, bad);
        ASSERT_EQ(FtpOneFile(&cfg2, bad, bad, bad, bad), 1);
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(Exists("/tmp/pwned")) << bad;
        // An ordinary quoted command must still run and return 0 after each value.
        EXPECT_EQ(sh_with_timeout((std::string("echo ") + "'" + "x" + "'").c_str(), 5000), 0);
    }
    // Nothing landed outside the server's root.
    std::string outside = nettest::Run({"find", "/mnt/nand", "-path", "/mnt/nand/ftp", "-prune", "-o", "-type", "f", "!", "-name", "ftp.port", "-print"});
    // find skips the server's own tree and its ftp.port file, so any other regular file left under
    // /mnt/nand would be listed here.
    EXPECT_EQ(outside, "");
    EXPECT_FALSE(Exists("/tmp/pwned"));
}

// sh_with_timeout returns a wait status, not an exit code, so it has to be taken apart with the W
// macros: "exit 3" is read through WEXITSTATUS. A null command gives 1, and a limit of 0 does not
// kill a command that ends by itself.
TEST(NetRun, StatusAndTimeLimit) {
    EXPECT_EQ(sh_with_timeout(nullptr, 10), 1);
    int st = sh_with_timeout("exit 3", 0);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3);
    {
        // The 1000 ms limit is counted on the fake clock, checked as at least 1,000,000
        // microseconds of pauses. The block ends the fake before the case below, which needs real
        // time.
        camtest::FakeTime fake;
        std::string said = camtest::Said([&] { st = sh_with_timeout("sleep 5", 1000); });
        ASSERT_TRUE(WIFSIGNALED(st));
        EXPECT_EQ(WTERMSIG(st), SIGKILL);
        EXPECT_NE(said.find(": kill "), std::string::npos) << said;
        EXPECT_GE(fake.PausedUs(), 1000000u);
    }
    // The real wait, once: the shell's own children go with it.
    st = sh_with_timeout("sleep 30 & echo $! > /tmp/bg.pid; wait", 300);
    ASSERT_TRUE(WIFSIGNALED(st));
    int bg = std::stoi(camtest::ReadFile("/tmp/bg.pid"));
    bool gone = false;
    // Allows up to 5 s (500 turns of 10 ms), since the killed process may take a moment to leave
    // the process table.
    for (int i = 0; i < 500 && !gone; ++i) {
        std::string stat = camtest::ReadFile("/proc/" + std::to_string(bg) + "/stat");
        // In /proc/<pid>/stat the state letter follows the name in brackets, so ") Z" is a zombie.
        // That counts as gone: the process is dead, only its parent has not reaped it yet.
        gone = stat.empty() || stat.find(") Z") != std::string::npos;
        if (!gone) usleep(10000);
    }
    EXPECT_TRUE(gone);
}

namespace {

// A record with two receiver groups that differ on purpose in the tests: group 0 has a copy
// address but no subject, group 1 has a subject but no copy address.
SMTPList MailServer() {
    SMTPList s;
    memset(&s, 0, sizeof s);
    strcpy(s.ServerIP, "127.0.0.1");
    // Fixed here and not taken from Server::port(), so the mail server script has to listen on
    // this port for the mails to arrive.
    s.ServerPort = 2525;
    s.Auth = 1;  // plain SMTP: the program is given mode 0
    strcpy(s.Username, "cam");
    strcpy(s.Password, kMailPass);
    strcpy(s.FromEmail, "camera@example.test");
    strcpy(s.receiver[0].ToEmail, "ops@example.test");
    strcpy(s.receiver[0].CcEmail, "boss@example.test");
    strcpy(s.receiver[1].ToEmail, "archive@example.test");
    strcpy(s.receiver[1].Subject, "Snapshot");
    return s;
}

// Fields of the received mail, read with Python's email package: one per
// line (subject, from, to, cc, attachment name), the body text, and the
// attachment written to <eml>.att.
std::vector<std::string> ParseMail(const std::string& eml) {
    // The script prints five lines, with an empty one for a missing copy address or attachment
    // name, so the positions stay fixed. It writes the .att and .body files even when the mail has
    // no such part.
    const char* script =
        "import email, sys\n"
        "from email import policy\n"
        "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=policy.default)\n"
        "att = [p for p in m.iter_attachments()]\n"
        "body = m.get_body(preferencelist=('plain',))\n"
        "open(sys.argv[1] + '.att', 'wb').write(att[0].get_content() if att else b'')\n"
        "open(sys.argv[1] + '.body', 'w').write(body.get_content() if body else '')\n"
        "print(m['subject']); print(m['from']); print(m['to']); print(m['cc'] or '')\n"
        "print(att[0].get_filename() if att else '')\n";
    std::string out = nettest::Run({"/usr/bin/python3", "-c", script, eml});
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < out.size()) {
        size_t e = out.find('\n', pos);
        if (e == std::string::npos) e = out.size();
        lines.push_back(out.substr(pos, e - pos));
        pos = e + 1;
    }
    // The body goes last because it can have many lines of its own; callers take it with back().
    // Five printed lines and the body make the six entries the tests ask for, and a failed script
    // gives fewer.
    lines.push_back(camtest::ReadFile(eml + ".body"));
    return lines;
}

}  // namespace

TEST(NetMail, AlarmMailReachesTheServer) {
    InstallTools();
    Server smtp("smtp_server.py", "/mnt/nand/spool");
    ASSERT_GT(smtp.port(), 0);
    const std::string pic = Bytes(20000, 3);
    camtest::WriteFile("/mnt/nand/ref.jpg", pic);
    camtest::WriteFile("/tmp/alarm.jpg", pic);
    SMTPList s = MailServer();
    std::string said = camtest::Said([&] {
        EXPECT_EQ(EmailOneFile(&s, 0, "/tmp", "alarm.jpg", "Door opened"), 1);
        ASSERT_TRUE(WaitIdle());
    });
    ASSERT_TRUE(Exists("/mnt/nand/spool/1.eml"));
    // The envelope lists the sender, then the To and the Cc address. A mail server delivers by
    // envelope, so a copy address found only in the header would get no mail.
    EXPECT_EQ(camtest::ReadFile("/mnt/nand/spool/1.env"),
              "camera@example.test\nops@example.test\nboss@example.test\n");
    auto m = ParseMail("/mnt/nand/spool/1.eml");
    ASSERT_GE(m.size(), 6u);
    EXPECT_EQ(m[0].rfind("IP Camera Alarm 20", 0), 0u) << m[0];
    // The time in the subject changes with each run, so only the fixed beginning and the total
    // length are compared.
    EXPECT_EQ(m[0].size(), std::string("IP Camera Alarm 2026-01-01 00:00:00").size());
    EXPECT_EQ(m[1], "camera@example.test");
    EXPECT_EQ(m[2], "ops@example.test");
    EXPECT_EQ(m[3], "boss@example.test");
    EXPECT_EQ(m[4], "alarm.jpg");
    // The email package gives the body with plain line feeds.
    EXPECT_NE(m.back().find("Door opened\nEvent type:<IP Camera AI Detection>"), std::string::npos)
        << m.back();
    EXPECT_TRUE(SameFile("/mnt/nand/spool/1.eml.att", "/mnt/nand/ref.jpg"));
    EXPECT_FALSE(Exists("/tmp/alarm.jpg"));
    EXPECT_EQ(said.find(kMailPass), std::string::npos) << said;
    EXPECT_NE(said.find("user_pwd=******"), std::string::npos);
}

// With a subject of its own, group 1 gets that subject, a space and the file name. A null text
// leaves the standard sentences in the body, and the attachment outside /tmp stays.
TEST(NetMail, GroupMailWithPrefixAndSerialNumber) {
    InstallTools();
    Server smtp("smtp_server.py", "/mnt/nand/spool");
    ASSERT_GT(smtp.port(), 0);
    // Eight bytes, expected in the body as 16 upper-case hex digits in the same order, 0x12 first.
    const uint8_t serial[8] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
    sn_set_serial(serial);
    camtest::WriteFile("/mnt/mmc0/clip.jpg", Bytes(5000, 4));
    SMTPList s = MailServer();
    ASSERT_EQ(EmailOneFile(&s, 1, "/mnt/mmc0", "clip.jpg", nullptr), 1);
    ASSERT_TRUE(WaitIdle());
    auto m = ParseMail("/mnt/nand/spool/1.eml");
    ASSERT_GE(m.size(), 6u);
    EXPECT_EQ(m[0], "Snapshot clip.jpg");
    EXPECT_EQ(m[2], "archive@example.test");
    EXPECT_EQ(m[3], "");
    EXPECT_NE(m.back().find("Sent by vq ip camera automatically, PLEASE DO NOT REPLY!"), std::string::npos);
    EXPECT_NE(m.back().find("Device SN: <123456789ABCDEF0>"), std::string::npos) << m.back();
    EXPECT_TRUE(Exists("/mnt/mmc0/clip.jpg"));
}

TEST(NetMail, ArgumentsAndTheCutContent) {
    // A mail program that only keeps its arguments.
    camtest::WriteFile(MAIL_PROGRAM, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\037' \"$a\"; done > /tmp/mail.args\n");
    chmod(MAIL_PROGRAM, 0755);
    SMTPList s = MailServer();
    strcpy(s.receiver[0].Subject, "Front door");
    // Expected to reach the program as mode=2, where the value 1 used by the other tests gives
    // mode 0.
    s.Auth = 3;
    EMAIL_JOB* job = new EMAIL_JOB();
    memset(job, 0, sizeof *job);
    job->server = &s;
    strcpy(job->attach_dir, "/mnt/mmc0");
    strcpy(job->attach_name, "a.jpg");
    std::string text;
    // The limit is 255 bytes, which is 85 of these three-byte characters; the other 35 must be
    // dropped. job->text has to hold all 360 bytes and the terminator.
    for (int i = 0; i < 120; ++i) text += "\xe9\x97\xa8";  // 360 bytes of UTF-8
    strcpy(job->text, text.c_str());
    ASSERT_EQ(my_email(job, -1), 0);
    std::string all = camtest::ReadFile("/tmp/mail.args");
    std::vector<std::string> args;
    size_t pos = 0;
    // Each argument ends with 037, so the loop stops when no further one is found and an empty
    // argument is kept.
    for (size_t e; (e = all.find('\037', pos)) != std::string::npos; pos = e + 1) args.push_back(all.substr(pos, e - pos));
    ASSERT_EQ(args.size(), 12u);
    EXPECT_EQ(args[0], "server_name=127.0.0.1");
    EXPECT_EQ(args[1], "server_port=2525");
    EXPECT_EQ(args[2], "mode=2");
    EXPECT_EQ(args[3], "authentication=1");
    EXPECT_EQ(args[4], "user_name=cam");
    EXPECT_EQ(args[5], std::string("user_pwd=") + kMailPass);
    EXPECT_EQ(args[6].rfind("mail_subject=Front door 20", 0), 0u) << args[6];
    const std::string content = args[7].substr(strlen("mail_content="));
    EXPECT_LE(content.size(), 255u);
    EXPECT_EQ(content.size() % 3, 0u);  // no character cut in two
    EXPECT_EQ(content, text.substr(0, 255));
    EXPECT_EQ(args[8], "attachments=/mnt/mmc0/a.jpg");
    EXPECT_EQ(args[9], "mail_from=camera@example.test");
    EXPECT_EQ(args[10], "mail_to=ops@example.test");
    EXPECT_EQ(args[11], "mail_cc=boss@example.test");
    EXPECT_EQ(my_email(nullptr, 1), -1);
}

TEST(NetMail, BusyRefusesAndAGroupOutsideTheRecordSendsNothing) {
    camtest::WriteFile(MAIL_PROGRAM, "#!/bin/sh\ntouch /tmp/mail.ran\nfor i in $(seq 1500); do [ -e /tmp/go ] && exit 0; sleep 0.02; done\n");
    chmod(MAIL_PROGRAM, 0755);
    SMTPList s = MailServer();
    camtest::WriteFile("/tmp/one.jpg", "1");
    camtest::WriteFile("/tmp/two.jpg", "2");
    ASSERT_EQ(EmailOneFile(&s, 0, "/tmp", "one.jpg", "x"), 1);
    EXPECT_EQ(CanEmailFile(), 0);
    EXPECT_EQ(EmailOneFile(&s, 0, "/tmp", "two.jpg", "x"), -1);
    EXPECT_FALSE(Exists("/tmp/two.jpg"));
    camtest::WriteFile("/tmp/go", "");
    ASSERT_TRUE(WaitIdle());
    // The first mail left this marker. It has to go, or its absence at the end would say nothing
    // about the next call.
    camtest::RemoveFile("/tmp/mail.ran");
    // Group 7 is accepted as a job, yet the program must not start. /tmp/go still exists, so a
    // wrongly started program would end quickly and leave only the marker.
    EXPECT_EQ(EmailOneFile(&s, 7, "/tmp", "one.jpg", "x"), 1);
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(Exists("/tmp/mail.ran"));
}

TEST(NetMail, HostileValuesRunNothing) {
    InstallTools();
    Server smtp("smtp_server.py", "/mnt/nand/spool");
    ASSERT_GT(smtp.port(), 0);
    const char* const hostile[] = {";touch /tmp/pwned", "$(touch /tmp/pwned)", "`touch /tmp/pwned`",
                                   "a\ntouch /tmp/pwned", "../../../../tmp/pwned"};
    int sent = 0;
    for (const char* bad : hostile) {
        SMTPList s = MailServer();
        strcpy(s.receiver[1].Subject, bad);
        strcpy(s.receiver[1].CcEmail, bad);
        camtest::WriteFile("/mnt/mmc0/f.jpg", "data");
        // The texts of the record and of the call, all at once.
        ASSERT_EQ(EmailOneFile(&s, 1, "/mnt/mmc0", "f.jpg", bad), 1);
        ASSERT_TRUE(WaitIdle());
        // Here the value stands for the attachment's directory and name as well as the text, so
        // there is no real file behind it.
        ASSERT_EQ(EmailOneFile(&s, 0, bad, bad, bad), 1);
        ASSERT_TRUE(WaitIdle());
        SMTPList t = MailServer();
        strcpy(t.ServerIP, bad);
        strcpy(t.FromEmail, bad);
        strcpy(t.Username, bad);
        strcpy(t.Password, bad);
        ASSERT_EQ(EmailOneFile(&t, 0, "/mnt/mmc0", "f.jpg", "x"), 1);
        ASSERT_TRUE(WaitIdle());
        EXPECT_FALSE(Exists("/tmp/pwned")) << bad;
        ++sent;
    }
    EXPECT_EQ(sent, 5);
    EXPECT_TRUE(Exists("/mnt/mmc0/f.jpg"));
    EXPECT_FALSE(Exists("/tmp/pwned"));
}

// A time limit of 0 starts the program and returns without waiting, and such a direct call does
// not take the job slot. The thread functions do count their job, which the second half checks.
TEST(NetFtp, BackgroundModeAndTheThreadEntries) {
    camtest::WriteFile(FTP_UP_SCRIPT, "#!/bin/sh\nwhile [ ! -e /tmp/go ]; do sleep 0.02; done\ntouch \"/tmp/done.$6\"\n");
    chmod(FTP_UP_SCRIPT, 0755);
    camtest::WriteFile(MAIL_PROGRAM, "#!/bin/sh\nwhile [ ! -e /tmp/go ]; do sleep 0.02; done\ntouch /tmp/done.mail\n");
    chmod(MAIL_PROGRAM, 0755);
    FTPConfig cfg = FtpServer(21, "u", "p");
    SMTPList s = MailServer();
    FTP_JOB* job = new FTP_JOB();
    job->server = &cfg;
    // The stub takes its sixth argument, the file name, into the marker it leaves: /tmp/done.bg
    // here, /tmp/done.t.jpg below.
    strcpy(job->file_name, "bg");
    EXPECT_EQ(exec_ftp_up_file(job, 0), 0);  // returns while the program still waits
    EMAIL_JOB* mail = new EMAIL_JOB();
    memset(mail, 0, sizeof *mail);
    mail->server = &s;
    EXPECT_EQ(my_email(mail, 0), 0);
    EXPECT_FALSE(Exists("/tmp/done.bg"));
    EXPECT_EQ(CanFtpFile(), 1);
    EXPECT_EQ(CanEmailFile(), 1);
    camtest::WriteFile("/tmp/go", "");
    EXPECT_TRUE(nettest::WaitFile("/tmp/done.bg"));
    EXPECT_TRUE(nettest::WaitFile("/tmp/done.mail"));

    // The public thread entries count their own job.
    camtest::RemoveFile("/tmp/go");
    job = new FTP_JOB();
    job->server = &cfg;
    strcpy(job->local_dir, "/tmp");
    strcpy(job->file_name, "t.jpg");
    camtest::WriteFile("/tmp/t.jpg", "t");
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, nullptr, ftp_thread, job), 0);
    // The new thread counts its job only once it runs, so poll up to 1 s (500 turns of 2 ms) for
    // the slot to become busy. WaitIdle straight after pthread_create could succeed before the job
    // starts.
    for (int i = 0; i < 500 && CanFtpFile(); ++i) usleep(2000);
    EXPECT_EQ(CanFtpFile(), 0);
    EXPECT_EQ(FtpOneFile(&cfg, "/mnt/mmc0", "x", "", ""), -1);
    camtest::WriteFile("/tmp/go", "");
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Exists("/tmp/done.t.jpg"));
    EXPECT_FALSE(Exists("/tmp/t.jpg"));
    mail = new EMAIL_JOB();
    memset(mail, 0, sizeof *mail);
    mail->server = &s;
    camtest::RemoveFile("/tmp/done.mail");
    ASSERT_EQ(pthread_create(&t, nullptr, email_thread, mail), 0);
    // The marker comes first for the same reason: it proves the thread has run the program, and
    // only then does an idle slot mean finished.
    EXPECT_TRUE(nettest::WaitFile("/tmp/done.mail"));
    ASSERT_TRUE(WaitIdle());
}
