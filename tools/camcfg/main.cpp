// camcfg: the configuration document at a firmware engineer's console.
//
//   camcfg check FILE                    is FILE a configuration document, and if not, why
//   camcfg show FILE SECTION             SECTION of FILE as the writers write it
//   camcfg default PRODUCT [OUT]         the default document for PRODUCT
//   camcfg splice FROM SECTION INTO      SECTION of FROM in place of INTO's, saved guarded
//   camcfg passwd FILE USER [--stdin] [--group NAME]
//                                        set USER's password (read without echo)
//
// Exit codes: 0 done, 1 the file or the operation failed (the reason on
// standard error, naming the file), 2 the command line is wrong.  Passwords
// go to files enciphered and are never printed.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <ixml.h>

#include "camcore/config.h"
#include "camcore/diag.h"

namespace {

// Runs one command on configuration documents and returns its exit code. main sets the library's
// log level before anything else, picks the command by name and operand count, and passes on the
// result; Usage and Fail print the reason and supply codes 2 and 1. Load turns a file into a
// GlobalConfig, and the kWriters table turns parts of that back into text. Changes to an existing
// file go through SaveSection, which splices one section into the file's current text and hands
// the whole to SaveConfigXml.
constexpr int kOk = 0, kFailed = 1, kUsage = 2;
// 4 * 1048576 = 4194304 bytes. ReadText compares after each block, so a file of exactly this size
// passes and one byte more is refused.
constexpr size_t kDocumentMax = 4u << 20;

const char kUsageText[] =
    "usage: camcfg check FILE\n"
    "       camcfg show FILE SECTION\n"
    "       camcfg default PRODUCT [OUT]\n"
    "       camcfg splice FROM SECTION INTO\n"
    "       camcfg passwd FILE USER [--stdin] [--group NAME]\n"
    "\n"
    "check    tells whether FILE is a configuration document, and why not\n"
    "show     prints SECTION of FILE as the library's writers write it\n"
    "         (passwords enciphered with the device's key)\n"
    "default  writes the default document for PRODUCT to OUT\n"
    "         (default: config.default.<product>.xml, lower case)\n"
    "splice   replaces SECTION of INTO with SECTION of FROM, through the guarded save\n"
    "passwd   sets USER's password in FILE, read from the terminal without echo,\n"
    "         or as one line from standard input with --stdin (or when it is no\n"
    "         terminal); an account that is missing is added to group NAME\n"
    "         (default Administrator)\n"
    "\n"
    "exit codes: 0 done, 1 failed (reason on standard error), 2 usage\n";

// A null reason prints the usage text alone. Returning the code lets callers end with "return
// Usage(...)".
int Usage(const char* why) {
    if (why != nullptr) fprintf(stderr, "camcfg: %s\n", why);
    fputs(kUsageText, stderr);
    return kUsage;
}

int Fail(const std::string& file, const std::string& reason) {
    fprintf(stderr, "camcfg: %s: %s\n", file.c_str(), reason.c_str());
    return kFailed;
}

// The whole file; false with the reason.
bool ReadText(const char* path, std::string* out, std::string* why) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("cannot be read: ") + strerror(errno);
        return false;
    }
    struct stat st;
    // Asks about the open descriptor and not the path, so the file checked is the file read.
    // Directories and devices are turned away here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *why = "not a regular file";
        return false;
    }
    out->clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        // A signal that arrives before any data is no failure; the read is simply repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *why = std::string("cannot be read: ") + strerror(errno);
            // The reason was built before this close, which may itself change errno.
            close(fd);
            return false;
        }
        if (n == 0) break;
        out->append(buf, static_cast<size_t>(n));
        if (out->size() > kDocumentMax) {
            close(fd);
            *why = "larger than 4 MiB, not a configuration document";
            return false;
        }
    }
    close(fd);
    return true;
}

// Why the library would not read the file (it said only yes or no).
std::string WhyInvalid(const std::string& text) {
    // The parser takes a C string and would stop at the NUL, judging only the text before it, so
    // this test has to come first.
    if (text.find('\0') != std::string::npos) return "holds a NUL byte, not XML text";
    IXML_Document* doc = nullptr;
    if (ixmlParseBufferEx(text.c_str(), &doc) != IXML_SUCCESS || doc == nullptr) return "not well-formed XML";
    bool root = false;
    for (const char* name : {"IPCConfig", "KORVEXConfig"}) {
        IXML_NodeList* l = ixmlDocument_getElementsByTagName(doc, name);
        if (l != nullptr) {
            root = true;
            ixmlNodeList_free(l);
        }
    }
    // The answer is kept in root, so the tree can go before either return.
    ixmlDocument_free(doc);
    if (!root) return "no IPCConfig or KORVEXConfig root element";
    return "refused by the document reader (a DOCTYPE, text outside the root, or nesting or counts beyond its "
           "bounds)";
}

// Reads the document at path; null with the reason.
std::unique_ptr<GlobalConfig> Load(const char* path, std::string* why) {
    // The text is read first for two reasons: an unreadable file gets its own message, and
    // WhyInvalid needs the text if the library refuses it. The library then opens the path by
    // itself.
    std::string text;
    if (!ReadText(path, &text, why)) return nullptr;
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    // Any field the reader does not set is then zero and not leftover heap content.
    memset(c.get(), 0, sizeof *c);
    if (GetConfigFromXmlByPath(c.get(), path) != 0) {
        *why = WhyInvalid(text);
        return nullptr;
    }
    return c;
}

// XMLGET_UserConfig takes a second argument, so this gives it the signature the table needs.
char* WriteUsers(const GlobalConfig* c) { return XMLGET_UserConfig(&c->system_config.user_config, 1); }

// One row per part that can be written. A null end_tag marks a part that can be shown but not
// spliced. The text write returns belongs to the caller, who releases it with free; null means it
// could not be made.
struct Writer {
    // Serves both as the word typed on the command line and, inside angle brackets, as the start
    // tag SaveSection searches for.
    const char* name;
    const char* end_tag;  // the splice replaces the span up to it
    char* (*write)(const GlobalConfig*);
};

// Sections and sub-records this build describes whole, each as its writer
// puts it in a file.
const Writer kWriters[] = {
    {"SystemConfig", "</SystemConfig>", [](const GlobalConfig* c) { return XMLGET_SystemConfig(&c->system_config); }},
    {"NetworkConfig", "</NetworkConfig>",
     [](const GlobalConfig* c) { return XMLGET_NetworkConfig(&c->network_config); }},
    {"ServerConfig", "</ServerConfig>", [](const GlobalConfig* c) { return XMLGET_ServerConfig(&c->server_config); }},
    {"MediaConfig", "</MediaConfig>", [](const GlobalConfig* c) { return XMLGET_MediaConfig(&c->media_config); }},
    {"MediaStreamConfig", "</MediaStreamConfig>",
     [](const GlobalConfig* c) { return XMLGET_MediaStreamConfig(&c->media_stream_config); }},
    {"GB28181Config", "</GB28181Config>",
     [](const GlobalConfig* c) { return XMLGET_GB28181Config(&c->gb28181_config); }},
    {"RecordConfig", "</RecordConfig>", [](const GlobalConfig* c) { return XMLGET_RecordConfig(&c->record_config); }},
    {"AlarmConfig", "</AlarmConfig>", [](const GlobalConfig* c) { return XMLGET_AlarmConfig(&c->alarm_config); }},
    {"PTZConfig", nullptr, [](const GlobalConfig* c) { return XMLGET_PTZConfig(&c->system_config.ptz_config); }},
    {"TimeConfig", nullptr, [](const GlobalConfig* c) { return XMLGET_TimeConfig(&c->system_config.time_config); }},
    {"UserConfig", nullptr, WriteUsers},
    {"SystemLogConfig", nullptr,
     [](const GlobalConfig* c) { return XMLGET_SyslogConfig(&c->system_config.system_log_config); }},
    {"MiscConfig", nullptr, [](const GlobalConfig* c) { return XMLGET_SysMiscConfig(&c->system_config.misc_config); }},
    {"MaintainConfig", nullptr,
     [](const GlobalConfig* c) { return XMLGET_SysMaintainConfig(&c->system_config.maintain_config); }},
    {"AlowIpConfig", nullptr,
     [](const GlobalConfig* c) { return XMLGET_SysAlowIpConfig(&c->system_config.alow_ip_config); }},
    {"AlarmClockConfig", nullptr,
     [](const GlobalConfig* c) { return XMLGET_SysAlarmClockConfig(&c->system_config.alarm_clock_config); }},
};

// Names must match exactly, including case; an unknown one gives null, which callers check unless
// the name is fixed in the code.
const Writer* FindWriter(const char* name) {
    for (const Writer& w : kWriters)
        if (w.write != nullptr && strcmp(w.name, name) == 0) return &w;
    return nullptr;
}

// Each name brings its own leading space, so the list can follow a colon directly. With
// sections_only, rows without an end tag are left out, which gives just the names splice accepts.
std::string SectionNames(bool sections_only) {
    std::string names;
    for (const Writer& w : kWriters)
        if (w.write != nullptr && (!sections_only || w.end_tag != nullptr)) names += std::string(" ") + w.name;
    return names;
}

// The writer's text, or empty with the reason.
std::string SectionText(const Writer& w, const GlobalConfig* c, std::string* why) {
    // An empty result is the failure signal for callers, and why is filled only when the writer
    // returned null.
    char* text = w.write(c);
    if (text == nullptr) {
        *why = "cannot be written: its passwords cannot be enciphered (no usable cipher key)";
        return std::string();
    }
    std::string s(text);
    free(text);
    return s;
}

int Check(const char* file) {
    std::string text, why;
    if (!ReadText(file, &text, &why)) return Fail(file, why);
    int valid = 0;
    // Two separate answers: the return value says whether the check could be made, valid says how
    // it came out.
    if (CheckUserConfigFileValidity(file, &valid) != 0) return Fail(file, "cannot be read");
    if (valid != 1) return Fail(file, WhyInvalid(text));
    printf("%s: valid\n", file);
    return kOk;
}

int Show(const char* file, const char* section) {
    const Writer* w = FindWriter(section);
    // Its only writer is the reply form, which carries the password in the clear.
    if (strcmp(section, "PlatformConfig") == 0)
        return Fail(section, "not printed: its writer gives the password in the clear");
    // An unknown name is a command line mistake and exits with 2. PlatformConfig has no row
    // either, so it must be caught above to get its own reason and exit code 1.
    if (w == nullptr) return Usage((std::string("no writer for ") + section + "; known:" + SectionNames(false)).c_str());
    std::string why;
    auto c = Load(file, &why);
    if (!c) return Fail(file, why);
    const std::string text = SectionText(*w, c.get(), &why);
    if (text.empty()) return Fail(file, std::string(section) + " " + why);
    fputs(text.c_str(), stdout);
    return kOk;
}

// Replaces the section of into_text (or adds it before the root's end tag)
// as the library's section splice does; false when INTO has no place for it.
bool Splice(std::string* into_text, const std::string& start, const std::string& end, const std::string& section) {
    // With start <A> and end </A>, the text "<A>x</A>\r\n</IPCConfig>" gives from 0 and to 4, then
    // 8 past the end tag, then 10 past the line end. Those ten characters are replaced by the new
    // section.
    size_t from = into_text->find(start), to;
    if (from != std::string::npos) {
        // Searching from the start tag onward keeps an earlier end tag from being taken, which
        // would put to before from.
        to = into_text->find(end, from);
        if (to == std::string::npos) return false;
        to += end.size();
    } else {
        from = into_text->find("</IPCConfig>");
        if (from == std::string::npos) from = into_text->find("</KORVEXConfig>");
        if (from == std::string::npos) return false;
        // An empty span makes the replace below a pure insertion. The root's end tag begins with
        // '<', so the loop that skips control characters does not move.
        to = from;
    }
    // The line end after the old section goes with it, and the new text supplies what follows.
    // Without the cast, bytes above 0x7F would be negative where char is signed, count as below
    // 0x20 and be swallowed.
    while (to < into_text->size() && (static_cast<unsigned char>((*into_text)[to]) < 0x20 || (*into_text)[to] == 0x7F))
        ++to;
    into_text->replace(from, to - from, section);
    return true;
}

// Needs a writer with an end tag: SpliceCmd checks for one, and Passwd asks for SystemConfig,
// which has it.
int SaveSection(const char* into, const Writer& w, const GlobalConfig* c) {
    std::string why, into_text;
    const std::string text = SectionText(w, c, &why);
    if (text.empty()) return Fail(into, std::string(w.name) + " " + why);
    // Works on the file's text and not on a rewritten whole, so everything outside the section
    // keeps its wording. The file is not touched until the new text is complete.
    if (!ReadText(into, &into_text, &why)) return Fail(into, why);
    if (!Splice(&into_text, std::string("<") + w.name + ">", w.end_tag, text))
        return Fail(into, std::string("no ") + w.end_tag + " after <" + w.name + ">, nor a root end tag");
    if (SaveConfigXml(into_text.c_str(), into) != 0)
        return Fail(into, "the guarded save refused the new text or could not replace the file");
    return kOk;
}

int SpliceCmd(const char* from, const char* section, const char* into) {
    // Sub-records such as PTZConfig are found but have no end tag, so they end in the usage text
    // like unknown names.
    const Writer* w = FindWriter(section);
    if (w == nullptr || w->end_tag == nullptr)
        return Usage((std::string("cannot splice ") + section + "; sections:" + SectionNames(true)).c_str());
    std::string why;
    auto c = Load(from, &why);
    if (!c) return Fail(from, why);
    std::string into_text;
    if (!ReadText(into, &into_text, &why)) return Fail(into, why);
    return SaveSection(into, *w, c.get());
}

int Default(const char* product, const char* out) {
    const std::string name = product;
    // The product becomes part of a file name, so a separator or ".." could lead out of the
    // current directory. The check applies even when OUT is given.
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos)
        return Fail(product, "a product name must not be empty nor hold \"/\" or \"..\"");
    // Only the built name is put in lower case: product "CamX" gives config.default.camx.xml,
    // while a given OUT is used as typed.
    std::string file = out != nullptr ? out : "config.default." + name + ".xml";
    if (out == nullptr)
        for (char& ch : file)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    // Every section present and empty: each reader fills its own defaults.
    static const char kEmpty[] =
        "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n<SystemConfig>\r\n</SystemConfig>\r\n"
        "<NetworkConfig>\r\n</NetworkConfig>\r\n<ServerConfig>\r\n</ServerConfig>\r\n<MediaConfig>\r\n</MediaConfig>\r\n"
        "<MediaStreamConfig>\r\n</MediaStreamConfig>\r\n<PlatformConfig>\r\n</PlatformConfig>\r\n"
        "<GB28181Config>\r\n</GB28181Config>\r\n<RecordConfig>\r\n</RecordConfig>\r\n<AlarmConfig>\r\n"
        "</AlarmConfig>\r\n</IPCConfig>\r\n";
    // mkstemp writes the real name over the X's, so this must be an array and not a pointer to a
    // literal.
    char scratch[] = "/tmp/camcfg-XXXXXX";
    const int fd = mkstemp(scratch);
    if (fd < 0) return Fail(scratch, strerror(errno));
    // The - 1 leaves out the literal's terminating NUL, which does not belong in the file. A short
    // write counts as failure.
    const bool wrote = write(fd, kEmpty, sizeof kEmpty - 1) == static_cast<ssize_t>(sizeof kEmpty - 1);
    close(fd);
    std::unique_ptr<GlobalConfig> c(new GlobalConfig);
    memset(c.get(), 0, sizeof *c);
    const int read = wrote ? GetConfigFromXmlByPath(c.get(), scratch) : -1;
    // Removed before the result is looked at, so success and failure alike leave no scratch file.
    unlink(scratch);
    if (read != 0) return Fail(scratch, "the empty document could not be read");
    if (SetConfigToXML_Ex(c.get(), file.c_str()) != 0)
        return Fail(file, "not written: a section of this build cannot be written whole, or the save failed");
    printf("%s\n", file.c_str());
    return kOk;
}

// One line of standard input, or the terminal's answer without echo.
bool ReadPassword(bool from_stdin, std::string* out, std::string* why) {
    out->clear();
    int fd = STDIN_FILENO;
    bool tty = false;
    if (!from_stdin) {
        // The controlling terminal is opened directly, so the prompt still appears when standard
        // output is redirected. A process without one falls back to standard input.
        fd = open("/dev/tty", O_RDWR | O_CLOEXEC);
        tty = fd >= 0;
        if (!tty) fd = STDIN_FILENO;
    }
    struct termios saved;
    if (tty) {
        struct termios quiet;
        // The settings must be saved before they are changed, since the same copy restores the
        // terminal at the end.
        if (tcgetattr(fd, &saved) != 0) {
            close(fd);
            *why = "cannot turn off the terminal's echo";
            return false;
        }
        quiet = saved;
        // ECHONL would show the newline even with ECHO off, so both are cleared. ICANON below
        // keeps line editing, so the erase key still works unseen.
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        // TCSAFLUSH also drops what was typed before the echo went off, so it cannot become part
        // of the password.
        tcsetattr(fd, TCSAFLUSH, &quiet);
        const char prompt[] = "Password: ";
        if (write(fd, prompt, sizeof prompt - 1) < 0) {}
    }
    char c;
    bool ended = false;
    for (;;) {
        // One byte at a time, so nothing after the newline is taken from a pipe that others may
        // still read.
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        // End of input or an error also ends the password; what has arrived so far is kept, so a
        // last line without a newline works.
        if (n <= 0) break;
        if (c == '\n') {
            ended = true;
            break;
        }
        out->push_back(c);
        // Stops at 257 characters, which bounds the memory an endless line can take.
        if (out->size() > 256) break;
    }
    if (tty) {
        // Restoring with a flush throws away the unread rest of an overlong line, so it does not
        // reach the shell.
        tcsetattr(fd, TCSAFLUSH, &saved);
        // The user's own newline was not echoed, so this one moves the cursor off the prompt line.
        if (write(fd, "\n", 1) < 0) {}
        close(fd);
    }
    // A line ending in CR LF leaves "secret\r" here; the CR is not part of the password.
    if (!out->empty() && out->back() == '\r') out->pop_back();
    (void)ended;
    if (out->empty()) {
        *why = "no password given";
        return false;
    }
    return true;
}

int Passwd(const char* file, const char* user, bool from_stdin, const char* group) {
    // Used only for the sizes of its fields. Names and passwords must stay below them, which
    // leaves room for the terminating NUL.
    UserAccount probe;
    if (strlen(user) == 0 || strlen(user) >= sizeof probe.Username)
        return Fail(file, "a user name must have 1 to " + std::to_string(sizeof probe.Username - 1) + " characters");
    std::string why;
    auto c = Load(file, &why);
    if (!c) return Fail(file, why);
    // Input from a pipe or file is read as if --stdin had been given, even if a terminal could be
    // opened.
    if (!isatty(STDIN_FILENO)) from_stdin = true;
    std::string password;
    if (!ReadPassword(from_stdin, &password, &why)) return Fail(file, why);
    UserConfig& users = c->system_config.user_config;
    // The count comes from the file, so it is brought into 0..USER_MAX_ACCOUNTS before it bounds
    // the loop or serves as an index; -3 becomes 0.
    const int count = users.count < 0 ? 0 : users.count > USER_MAX_ACCOUNTS ? USER_MAX_ACCOUNTS : users.count;
    int at = -1;
    for (int k = 0; k < count && at < 0; ++k)
        if (strncmp(users.account[k].Username, user, sizeof users.account[k].Username) == 0) at = k;
    // From here on failures set rc and do not return, so the wiping loops at the end run on every
    // path.
    int rc = kOk;
    if (password.size() >= sizeof probe.Password) {
        rc = Fail(file, "the password is longer than " + std::to_string(sizeof probe.Password - 1) + " characters");
    } else if (at < 0 && count >= USER_MAX_ACCOUNTS) {
        rc = Fail(file, "no account " + std::string(user) + " and no room for another");
    } else {
        if (at < 0) {
            // The new account goes right behind the last one. The branch above has ruled out a
            // full table, so count is a valid index.
            at = count;
            users.count = count + 1;
            UserAccount& a = users.account[at];
            memset(&a, 0, sizeof a);
            snprintf(a.Username, sizeof a.Username, "%s", user);
            snprintf(a.Group, sizeof a.Group, "%s", group);
        }
        UserAccount& a = users.account[at];
        // Clearing the whole field first keeps the tail of a longer old password from following a
        // shorter new one, and leaves the copy terminated.
        memset(a.Password, 0, sizeof a.Password);
        memcpy(a.Password, password.data(), password.size());
        // Accounts lie inside SystemConfig, so that whole section is written again from what was
        // loaded. Its row is in the table, so the lookup cannot give null.
        rc = SaveSection(file, *FindWriter("SystemConfig"), c.get());
    }
    // The clear password leaves no copy behind in this process.
    volatile char* p = &password[0];
    // Through a volatile pointer the compiler may not drop these stores, as it could for memory
    // that is about to be freed.
    for (size_t k = 0; k < password.size(); ++k) p[k] = 0;
    volatile char* rec = reinterpret_cast<volatile char*>(c.get());
    for (size_t k = 0; k < sizeof(GlobalConfig); ++k) rec[k] = 0;
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    // The library's progress lines would go to standard output; -v keeps them.
    int first = 1;
    // Level 0 unless -v is the very first argument, which turns on all bits; elsewhere -v is
    // treated as an ordinary word.
    unsigned level = 0;
    if (argc > 1 && strcmp(argv[1], "-v") == 0) {
        level = ~0u;
        first = 2;
    }
    debug_setlevel(level);
    if (argc - first < 1) return Usage(nullptr);
    const std::string cmd = argv[first];
    char** a = argv + first + 1;
    // Operands after the command. For "camcfg -v show F S", argc is 5 and first is 2, so n is 2.
    const int n = argc - first - 1;
    // Help that was asked for goes to standard output with code 0, unlike the same text after a
    // mistake.
    if (cmd == "-h" || cmd == "--help" || cmd == "help") {
        fputs(kUsageText, stdout);
        return kOk;
    }
    if (cmd == "check" && n == 1) return Check(a[0]);
    if (cmd == "show" && n == 2) return Show(a[0], a[1]);
    if (cmd == "default" && (n == 1 || n == 2)) return Default(a[0], n == 2 ? a[1] : nullptr);
    if (cmd == "splice" && n == 3) return SpliceCmd(a[0], a[1], a[2]);
    if (cmd == "passwd" && n >= 2) {
        bool from_stdin = false;
        const char* group = "Administrator";
        for (int k = 2; k < n; ++k) {
            if (strcmp(a[k], "--stdin") == 0) {
                from_stdin = true;
            } else if (strcmp(a[k], "--group") == 0 && k + 1 < n) {
                // The increment consumes the group's name. A --group with nothing after it falls
                // through to the unknown option message.
                group = a[++k];
            } else {
                return Usage((std::string("unknown option ") + a[k]).c_str());
            }
        }
        return Passwd(a[0], a[1], from_stdin, group);
    }
    // A known command with the wrong number of operands also ends here.
    return Usage(("cannot read the command line: " + cmd).c_str());
}
