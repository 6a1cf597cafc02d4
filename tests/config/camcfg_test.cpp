// camcfg on real files: exit codes, reasons naming the file, sections as
// the writers write them, the guarded splice, and passwords that go to the
// file enciphered and are never printed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/config.h"
#include "config/document_support.h"

namespace {

using camtest::ReadFile;
using camtest::WriteFile;

// code stays -1 when the tool was ended by a signal instead of exiting, so it matches none of the
// exit codes the tests expect.
struct ToolRun {
    int code = -1;
    std::string out, err;
};

// camcfg with the arguments, standard input from `input`.
ToolRun Camcfg(const std::vector<std::string>& args, const std::string& input = "") {
    // Standard input is a file, so camcfg finds no terminal there. With the default empty input it
    // meets end of file at once instead of waiting for someone to type.
    WriteFile("/tmp/camcfg.in", input);
    std::string cmd;
    // Single quotes let the shell pass an empty argument or one with spaces unchanged. An argument
    // that itself holds a single quote would end the quoting early, so the tests must not pass
    // one.
    for (const auto& a : camtest::ToolCommand(camtest::ToolPath("camcfg"), args)) cmd += "'" + a + "' ";
    cmd += "</tmp/camcfg.in >/tmp/camcfg.out 2>/tmp/camcfg.err";
    const int rc = system(cmd.c_str());
    ToolRun r;
    // system() returns a wait status, not the exit code: a tool that exits with 2 gives 512 here,
    // and WEXITSTATUS turns that back into 2.
    r.code = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadFile("/tmp/camcfg.out");
    r.err = ReadFile("/tmp/camcfg.err");
    return r;
}

// The tests lean on several details here: admin has a clear password and Status "on", which a
// password change must keep, and Language is "english", which must outlive edits to the accounts
// beside it.
const char kDoc[] =
    "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n"
    "<ConfigVersion Version=\"v1\"></ConfigVersion>\r\n<SystemConfig>\r\n<MiscConfig Language=\"english\"/>\r\n"
    "<UserConfig>\r\n<Account Username=\"admin\" Password=\"old\" Group=\"Administrator\" Status=\"on\"/>\r\n"
    "</UserConfig>\r\n</SystemConfig>\r\n<RecordConfig>\r\n<Common LocalEnable=\"1\"/>\r\n</RecordConfig>\r\n"
    "</IPCConfig>\r\n";

// says is the beginning of the expected text, looked for in standard output when code is 0 and in
// standard error otherwise.
struct CheckCase {
    const char* text;  // null: no file
    int code;
    const char* says;
};

TEST(Camcfg, CheckGivesTheReason) {
    const CheckCase cases[] = {
        {kDoc, 0, "/tmp/f.xml: valid\n"},
        {"<IPCConfig><a></IPCConfig>", 1, "camcfg: /tmp/f.xml: not well-formed XML\n"},
        {"<Other/>", 1, "camcfg: /tmp/f.xml: no IPCConfig or KORVEXConfig root element\n"},
        {"<!DOCTYPE x><IPCConfig/>", 1, "camcfg: /tmp/f.xml: refused by the document reader"},
        {nullptr, 1, "camcfg: /tmp/f.xml: cannot be read: No such file or directory\n"},
    };
    for (const CheckCase& c : cases) {
        // Removed before each case, because the null case would otherwise find the document the
        // case before it wrote.
        unlink("/tmp/f.xml");
        if (c.text != nullptr) WriteFile("/tmp/f.xml", c.text);
        const ToolRun r = Camcfg({"check", "/tmp/f.xml"});
        EXPECT_EQ(r.code, c.code) << (c.text ? c.text : "none");
        // rfind with position 0 can match at the very start and nowhere else, so 0 means the
        // output begins with says; text found later on still gives npos and fails.
        EXPECT_EQ((c.code == 0 ? r.out : r.err).rfind(c.says, 0), 0u) << r.out << r.err;
    }
}

TEST(Camcfg, UsageErrorsExitWith2) {
    // In order: no command, a command without its file, an unknown command, an unknown section and
    // an unknown option. Each must give 2 and print the usage, which sets a wrong call apart from
    // a failed one, whose code is 1.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"check"}, {"frob", "x"}, {"show", "/tmp/f.xml", "NoSuchSection"}, {"passwd", "f", "u", "--x"}}) {
        const ToolRun r = Camcfg(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find("usage: camcfg check FILE"), std::string::npos) << r.err;
    }
    // Help that was asked for is a success and goes to standard output, while the usage after a
    // wrong call goes to standard error.
    const ToolRun help = Camcfg({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("exit codes: 0 done, 1 failed"), std::string::npos);
}

TEST(Camcfg, ShowPrintsWhatTheWriterWrites) {
    WriteFile("/tmp/f.xml", kDoc);
    const ToolRun r = Camcfg({"show", "/tmp/f.xml", "RecordConfig"});
    ASSERT_EQ(r.code, 0) << r.err;
    auto c = std::unique_ptr<GlobalConfig>(new GlobalConfig);
    // The expected text comes from the library's own reader and writer on the same file, so a
    // change of format in the writer needs no change here; a difference between the tool and the
    // writer does fail.
    ASSERT_EQ(GetConfigFromXmlByPath(c.get(), "/tmp/f.xml"), 0);
    EXPECT_EQ(r.out, doctest::Take(XMLGET_RecordConfig(&c->record_config)));
    EXPECT_TRUE(doctest::XmllintAccepts(r.out));
    const ToolRun misc = Camcfg({"show", "/tmp/f.xml", "MiscConfig"});
    EXPECT_EQ(misc.out, "<MiscConfig\r\nLanguage=\"english\"\r\n/>\r\n");
    // The section name is known, so this is a failure with code 1, not a usage error with code 2
    // as for NoSuchSection. Standard output must stay empty, so that no part of the section gets
    // out before the refusal.
    const ToolRun platform = Camcfg({"show", "/tmp/f.xml", "PlatformConfig"});
    EXPECT_EQ(platform.code, 1);
    EXPECT_EQ(platform.err, "camcfg: PlatformConfig: not printed: its writer gives the password in the clear\n");
    EXPECT_EQ(platform.out, "");
}

TEST(Camcfg, SpliceReplacesOneSectionThroughTheGuardedSave) {
    WriteFile("/tmp/from.xml", kDoc);
    // The target has an empty RecordConfig, which is to be replaced, and a GB28181Config that the
    // source lacks. The second must come through byte for byte, which a rewrite of the whole
    // document from the source would not give.
    const std::string into =
        "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n<RecordConfig>\r\n</RecordConfig>\r\n"
        "<GB28181Config>\r\n<GB28181 Enable=\"1\"/>\r\n</GB28181Config>\r\n</IPCConfig>\r\n";
    WriteFile("/tmp/into.xml", into);
    ToolRun r = Camcfg({"splice", "/tmp/from.xml", "RecordConfig", "/tmp/into.xml"});
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string after = ReadFile("/tmp/into.xml");
    auto c = std::unique_ptr<GlobalConfig>(new GlobalConfig);
    // Read from the source, not from the target: the new section must be what the writer makes of
    // the source's values.
    ASSERT_EQ(GetConfigFromXmlByPath(c.get(), "/tmp/from.xml"), 0);
    const std::string section = doctest::Take(XMLGET_RecordConfig(&c->record_config));
    EXPECT_EQ(after, "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n" + section +
                         "<GB28181Config>\r\n<GB28181 Enable=\"1\"/>\r\n</GB28181Config>\r\n</IPCConfig>\r\n");
    EXPECT_TRUE(doctest::XmllintAccepts(after));
    // A target that is no document is left alone.
    WriteFile("/tmp/bad.xml", "<IPCConfig><x></IPCConfig>");
    r = Camcfg({"splice", "/tmp/from.xml", "RecordConfig", "/tmp/bad.xml"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err.rfind("camcfg: /tmp/bad.xml: ", 0), 0u) << r.err;
    EXPECT_EQ(ReadFile("/tmp/bad.xml"), "<IPCConfig><x></IPCConfig>");
    // Here the source is at fault, so the reason must name the source and not the target.
    r = Camcfg({"splice", "/tmp/none.xml", "RecordConfig", "/tmp/into.xml"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "camcfg: /tmp/none.xml: cannot be read: No such file or directory\n");
    // MiscConfig is a section that show prints, yet splice does not take it and answers with the
    // usage code.
    EXPECT_EQ(Camcfg({"splice", "/tmp/from.xml", "MiscConfig", "/tmp/into.xml"}).code, 2);
}

TEST(Camcfg, PasswdFromStandardInputIsStoredEncipheredAndNeverPrinted) {
    // The key must be in place before passwd runs; with a broken one camcfg refuses to store the
    // password, as the end of PasswdRefusals checks.
    doctest::InstallCipherKey();
    WriteFile("/tmp/f.xml", kDoc);
    // The password holds characters that XML reserves, so it also tests the way through the
    // document and back. The final newline ends the line and is not part of the password.
    ToolRun r = Camcfg({"passwd", "/tmp/f.xml", "admin", "--stdin"}, "Wh&t<ever>1\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    const std::string text = ReadFile("/tmp/f.xml");
    EXPECT_EQ(text.find("Wh&"), std::string::npos);
    // No Password attribute may be left at all, so the old clear value has to go as well, not just
    // the new one be hidden.
    EXPECT_EQ(text.find("Password="), std::string::npos) << text;
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    SystemConfig s;
    auto c = std::unique_ptr<GlobalConfig>(new GlobalConfig);
    ASSERT_EQ(GetConfigFromXmlByPath(c.get(), "/tmp/f.xml"), 0);
    s = c->system_config;
    // Still one account: a name that exists is changed in place, not added a second time.
    ASSERT_EQ(s.user_config.count, 1);
    EXPECT_STREQ(s.user_config.account[0].Password, "Wh&t<ever>1");
    EXPECT_STREQ(s.user_config.account[0].Status, "on");
    // A new account for a device that has none; input that is no terminal
    // is read as a line even without --stdin.
    r = Camcfg({"passwd", "/tmp/f.xml", "ops", "--group", "Operator"}, "second\r\n");
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(GetConfigFromXmlByPath(c.get(), "/tmp/f.xml"), 0);
    ASSERT_EQ(c->system_config.user_config.count, 2);
    EXPECT_STREQ(c->system_config.user_config.account[1].Username, "ops");
    EXPECT_STREQ(c->system_config.user_config.account[1].Group, "Operator");
    // The input was "second\r\n"; both line end characters must be gone, or a login with the plain
    // word would not match.
    EXPECT_STREQ(c->system_config.user_config.account[1].Password, "second");
    EXPECT_STREQ(c->system_config.misc_config.Language, "english") << "the rest of the section is kept";
}

// camcfg on a terminal of its own (a pseudo-terminal), typing `typed`; what
// the terminal showed, and the exit code.
std::string OnTerminal(const std::vector<std::string>& args, const std::string& typed, int* code) {
    int master = -1, slave = -1;
    // *code is not set on this way out, so the caller has to give it a value first that no good
    // run returns, such as -1.
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "openpty failed";
    std::vector<std::string> argv = camtest::ToolCommand(camtest::ToolPath("camcfg"), args);
    const pid_t pid = fork();
    if (pid == 0) {
        // A process can take a controlling terminal only as leader of a session that has none yet,
        // so setsid has to come before TIOCSCTTY.
        setsid();
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        close(master);
        // The pointers lead into the strings of argv, which must stay unchanged until execvp; the
        // null at the end is how execvp finds the end of the list.
        std::vector<char*> av;
        for (auto& a : argv) av.push_back(&a[0]);
        av.push_back(nullptr);
        execvp(av[0], av.data());
        // Reached only when execvp failed. _exit skips the exit handlers and buffered output
        // copied from the test process, which would otherwise run or appear twice.
        _exit(127);
    }
    // While the parent holds the slave open, read on the master would go on waiting after the
    // child has gone, and the loop below would not end.
    close(slave);
    std::string shown;
    bool sent = false;
    char buf[256];
    // The prompt may arrive in pieces, so it is searched for in everything shown so far and not in
    // the last read alone.
    for (;;) {
        // Type once the prompt is there, so the echo is already off.
        if (!sent && shown.find("Password: ") != std::string::npos) {
            if (write(master, typed.data(), typed.size()) < 0) break;
            sent = true;
        }
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // EIO once the child has gone
        shown.append(buf, static_cast<size_t>(n));
    }
    // Closing the master hangs up the terminal, so a child still waiting for input there wakes up
    // and waitpid does not wait on it forever.
    close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return shown;
}

TEST(Camcfg, PasswdOnATerminalDoesNotEcho) {
    doctest::InstallCipherKey();
    WriteFile("/tmp/f.xml", kDoc);
    int code = -1;
    const std::string shown = OnTerminal({"passwd", "/tmp/f.xml", "admin"}, "Tty-Secret9\n", &code);
    EXPECT_EQ(code, 0) << shown;
    EXPECT_NE(shown.find("Password: "), std::string::npos) << shown;
    // With echo on, the terminal would send the typed text back to the master and it would be part
    // of shown.
    EXPECT_EQ(shown.find("Tty-Secret9"), std::string::npos) << shown;
    auto c = std::unique_ptr<GlobalConfig>(new GlobalConfig);
    ASSERT_EQ(GetConfigFromXmlByPath(c.get(), "/tmp/f.xml"), 0);
    EXPECT_STREQ(c->system_config.user_config.account[0].Password, "Tty-Secret9");
}

struct PasswdFail {
    std::vector<std::string> args;
    std::string input, says;
};

TEST(Camcfg, PasswdRefusals) {
    doctest::InstallCipherKey();
    // The 40 characters are one more than the 39 allowed. The third case has an empty user name,
    // and the last a good name and password but no file.
    const PasswdFail cases[] = {
        {{"passwd", "/tmp/f.xml", "admin", "--stdin"}, "", "camcfg: /tmp/f.xml: no password given\n"},
        {{"passwd", "/tmp/f.xml", "admin", "--stdin"}, std::string(40, 'p') + "\n",
         "camcfg: /tmp/f.xml: the password is longer than 39 characters\n"},
        {{"passwd", "/tmp/f.xml", "", "--stdin"}, "Zq9#w\n", "camcfg: /tmp/f.xml: a user name must have 1 to 39"},
        {{"passwd", "/tmp/none.xml", "admin", "--stdin"}, "Zq9#w\n", "camcfg: /tmp/none.xml: cannot be read"},
    };
    for (const PasswdFail& c : cases) {
        WriteFile("/tmp/f.xml", kDoc);
        const ToolRun r = Camcfg(c.args, c.input);
        EXPECT_EQ(r.code, 1) << c.says;
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_EQ(ReadFile("/tmp/f.xml"), kDoc);
        // Empty input is left out: there is no password to look for, and size() - 1 would wrap
        // around. Otherwise the newline is cut off and the bare password searched for.
        if (c.input.size() > 1) {
            EXPECT_EQ((r.out + r.err).find(c.input.substr(0, c.input.size() - 1)), std::string::npos);
        }
    }
    // Must come after the loop, whose cases are to fail for their own reasons and not for want of
    // a key.
    doctest::BreakCipherKey();
    WriteFile("/tmp/f.xml", kDoc);
    const ToolRun r = Camcfg({"passwd", "/tmp/f.xml", "admin", "--stdin"}, "s3cret\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("cannot be enciphered"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile("/tmp/f.xml"), kDoc);
}

TEST(Camcfg, DefaultDocumentForAProduct) {
    for (const char* bad : {"a/b", "..", "x..y", ""}) {
        const ToolRun r = Camcfg({"default", bad, "/tmp/d.xml"});
        EXPECT_EQ(r.code, 1) << bad;
        EXPECT_NE(r.err.find("must not be empty nor hold"), std::string::npos) << r.err;
    }
    doctest::InstallCipherKey();
    const ToolRun r = Camcfg({"default", "IPC-ABC", "/tmp/d.xml"});
    // Written only when every section of this build can be written whole.
    auto probe = std::unique_ptr<GlobalConfig>(new GlobalConfig);
    memset(probe.get(), 0, sizeof(GlobalConfig));
    // Whether this build can write all sections is learned by asking the writer itself with a
    // zeroed record. The tool is then held to the same answer, success or refusal.
    const bool whole = SetConfigToXML_Ex(probe.get(), "/tmp/probe.xml") == 0;
    EXPECT_EQ(r.code, whole ? 0 : 1) << r.err;
    if (!whole) {
        EXPECT_EQ(r.err, "camcfg: /tmp/d.xml: not written: a section of this build cannot be written whole, or the "
                         "save failed\n");
        return;
    }
    const std::string text = ReadFile("/tmp/d.xml");
    EXPECT_TRUE(doctest::XmllintAccepts(text));
    EXPECT_NE(text.find("<UserConfig>\r\n</UserConfig>"), std::string::npos) << "no built-in account";
    EXPECT_NE(text.find("VideoPort=\"554\""), std::string::npos);
}

}  // namespace
