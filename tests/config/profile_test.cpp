// Profile (ini) files: reading, writing in place, refusals, and Python's
// configparser as a second reader of what we write.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "camcore/config_profile.h"
#include "support/sandbox.h"

namespace {

// Exercises the reader and the writer of ini files on one scratch path. Tests set up that file
// themselves, by writing or removing it, and then compare return values and the complete file
// text, so that a change outside the addressed key is noticed. Further tests provoke refused and
// failed writes and check that the old content survives. At the end a long fixed sequence of
// writes is compared with a map kept in memory, once through Python and once through our own
// reader.
const char kFile[] = "/tmp/profile.ini";

// One lookup: the file text, what is asked for, the buffer size passed on, and the expected return
// value and buffer content. A found value of 0 goes with "old", because without a default the
// buffer must stay as it was.
struct ReadCase {
    const char* text;
    const char* section;
    const char* key;
    int size;
    int found;
    const char* value;
};

TEST(Profile, ReadsAsTheRulesSay) {
    // The size of 16 includes the terminator, so the long digits are cut to 15 characters and the
    // call still reports success. Spaces around = are not trimmed, which makes them part of the
    // key or of the value. Names are case-sensitive.
    const ReadCase cases[] = {
        {"[s]\nspeed=5\n", "s", "speed", 16, 1, "5"},
        {"[s]\nspeed = 5\n", "s", "speed", 16, 0, "old"},      // the key is "speed "
        {"[s]\nspeed = 5\n", "s", "speed ", 16, 1, " 5"},
        {"[s]\nspeed=5\n", "s", "speed2", 16, 0, "old"},       // names match whole
        {"[s]\nspeed2=5\n", "s", "speed", 16, 0, "old"},
        {"[s]\n;speed=5\n", "s", "speed", 16, 0, "old"},       // comment
        {"[s]\n=speed=5\n", "s", "speed", 16, 0, "old"},
        {"[s]\nspeed=\n", "s", "speed", 16, 1, ""},
        {"[s]\r\nspeed=5\r\n", "s", "speed", 16, 1, "5"},
        {"[t]\nspeed=1\n[s]\nspeed=2\n", "s", "speed", 16, 1, "2"},
        {"[s]\nother=1\n[s]\nspeed=3\n", "s", "speed", 16, 1, "3"}, // later section of the name
        {"[s]\nspeed=1\n[s]\nspeed=3\n", "s", "speed", 16, 1, "1"}, // first one wins
        {"[]\nspeed=1\n", "s", "speed", 16, 0, "old"},
        {"[s]\nv=0123456789012345678901234567890123456789\n", "s", "v", 16, 1, "012345678901234"},
        {"[s]\na=1=2\n", "s", "a", 16, 1, "1=2"},
        {"[s]\nspeed=5\n", "S", "speed", 16, 0, "old"},
        {"x=1\n[s]\nspeed=5", "s", "speed", 16, 1, "5"},       // no final line end
        {"[s]\nk=a\xff\nk2=b\n", "s", "k2", 16, 0, "old"},     // 0xFF hides the rest
        {"[s\nk=1\n[t]\nk=2\n", "s", "k", 16, 0, "old"},       // no "]": not a header
        {"[s\nk=1\n[t]\nk=2\n", "t", "k", 16, 1, "2"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.text);
        camtest::WriteFile(kFile, c.text);
        char value[64];
        // The preset text tells an untouched buffer from one that was set to an empty string, as
        // the case with nothing after the = needs.
        strcpy(value, "old");
        EXPECT_EQ(read_profile_string(c.section, c.key, value, c.size, NULL, kFile), c.found);
        EXPECT_STREQ(value, c.value);
    }
}

// The default applies when the file, or the key in it, is missing. A key that exists with an
// unusable value is a different case and gives 0.
TEST(Profile, DefaultsAndIntegers) {
    camtest::RemoveFile(kFile);
    char value[8] = "keep";
    EXPECT_EQ(read_profile_string("s", "k", value, sizeof value, NULL, kFile), 0);
    EXPECT_STREQ(value, "keep");
    EXPECT_EQ(read_profile_string("s", "k", value, sizeof value, "default-text", kFile), 0);
    // The default is cut like a value from the file: eight bytes hold seven characters and the
    // terminator, so "default-text" ends as "default". The return value stays 0.
    EXPECT_STREQ(value, "default");
    EXPECT_EQ(read_profile_int("s", "k", 42, kFile), 42);

    camtest::WriteFile(kFile, "[s]\na=5\nb=5x\nc=\nd= -17\ne=x\n");
    EXPECT_EQ(read_profile_int("s", "a", 42, kFile), 5);
    // The leading digits count and the rest is ignored, and a space before the sign is accepted,
    // so 5x gives 5 and " -17" gives -17. An empty or non-numeric value gives 0 and not the
    // default of 42.
    EXPECT_EQ(read_profile_int("s", "b", 42, kFile), 5);
    EXPECT_EQ(read_profile_int("s", "c", 42, kFile), 0);
    EXPECT_EQ(read_profile_int("s", "d", 42, kFile), -17);
    EXPECT_EQ(read_profile_int("s", "e", 42, kFile), 0);
    EXPECT_EQ(read_profile_int("s", "f", 42, kFile), 42);
}

TEST(Profile, WritesKeepEverythingElseByteForByte) {
    camtest::RemoveFile(kFile);
    ASSERT_EQ(write_profile_string("s", "a", "1", kFile), 1);
    EXPECT_EQ(camtest::ReadFile(kFile), "[s]\na=1\n");
    ASSERT_EQ(write_profile_string("s", "b", "2", kFile), 1);
    // A new key goes directly below its section header, so b lands above the older a. An existing
    // key keeps its place and only its value is exchanged.
    EXPECT_EQ(camtest::ReadFile(kFile), "[s]\nb=2\na=1\n");

    // Mixed line ends, a comment, a blank line and percent signs make any reformatting visible.
    // The percent sequences also have to pass through as plain text, both from the file and, with
    // %n below, from the value.
    const std::string text = "; 100% kept\r\n[net]\r\nip=1.2.3.4\r\n\r\n[s]\nb=2\na=1\n%s %d\n";
    camtest::WriteFile(kFile, text);
    ASSERT_EQ(write_profile_string("net", "ip", "10.0.0.100", kFile), 1);
    EXPECT_EQ(camtest::ReadFile(kFile), "; 100% kept\r\n[net]\r\nip=10.0.0.100\r\n\r\n[s]\nb=2\na=1\n%s %d\n");
    ASSERT_EQ(write_profile_string("net", "ip", "", kFile), 1);
    EXPECT_EQ(camtest::ReadFile(kFile), "; 100% kept\r\n[net]\r\nip=\r\n\r\n[s]\nb=2\na=1\n%s %d\n");
    ASSERT_EQ(write_profile_string("s", "c", "%n", kFile), 1);
    EXPECT_EQ(camtest::ReadFile(kFile), "; 100% kept\r\n[net]\r\nip=\r\n\r\n[s]\nc=%n\nb=2\na=1\n%s %d\n");

    // A new section goes after a line feed of its own.
    camtest::WriteFile(kFile, "[s]\na=1\n");
    ASSERT_EQ(write_profile_string("t", "x", "y", kFile), 1);
    EXPECT_EQ(camtest::ReadFile(kFile), "[s]\na=1\n\n[t]\nx=y\n");

    // A broken header does not swallow the section written after it.
    camtest::WriteFile(kFile, "[sa\na=1\n");
    ASSERT_EQ(write_profile_string("s", "k", "v", kFile), 1);
    char got[8] = "";
    // Reading the key back proves that the new header starts on its own line and is recognised,
    // even though the line [sa before it is not a header.
    EXPECT_EQ(read_profile_string("s", "k", got, sizeof got, NULL, kFile), 1);
    EXPECT_STREQ(got, "v");

    // What 0xFF hid is dropped by the next write.
    camtest::WriteFile(kFile, std::string("[s]\na=1\n\xff[t]\nb=2\n"));
    ASSERT_EQ(write_profile_string("s", "a", "3", kFile), 1);
    // The 0xFF byte and the section behind it are gone, which agrees with the reader: it did not
    // see them either.
    EXPECT_EQ(camtest::ReadFile(kFile), "[s]\na=3\n");

    struct stat st;
    ASSERT_EQ(chmod(kFile, 0600), 0);
    ASSERT_EQ(write_profile_string("s", "a", "4", kFile), 1);
    ASSERT_EQ(stat(kFile, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);    // a rewrite keeps the file's mode
}

TEST(Profile, RefusedWritesLeaveTheFileAlone) {
    const std::string text = "[s]\na=1\n";
    camtest::WriteFile(kFile, text);
    // The line feed would end the value early and turn the rest into a section header. Line breaks
    // are refused in the value, the key and the section name alike, with 0 returned.
    EXPECT_EQ(write_profile_string("s", "a", "1\n[evil]", kFile), 0);
    EXPECT_EQ(write_profile_string("s", "a\rb", "1", kFile), 0);
    EXPECT_EQ(write_profile_string("s\nx", "a", "1", kFile), 0);
    EXPECT_EQ(camtest::ReadFile(kFile), text);

    // Too large to be read whole: neither read nor rewritten.
    std::string big = "[s]\na=1\n" + std::string(PROFILE_MAX_TEXT, 'x');
    camtest::WriteFile(kFile, big);
    char value[8] = "";
    EXPECT_EQ(read_profile_string("s", "a", value, sizeof value, NULL, kFile), 0);
    EXPECT_EQ(write_profile_string("s", "a", "2", kFile), 0);
    EXPECT_EQ(camtest::ReadFile(kFile), big);

    // A new text beyond the limit is not written.
    camtest::WriteFile(kFile, text);
    // The value alone is as long as the limit, so with the header and key in front the new text
    // must go over it.
    EXPECT_EQ(write_profile_string("s", "a", std::string(PROFILE_MAX_TEXT, 'v').c_str(), kFile), 0);
    EXPECT_EQ(camtest::ReadFile(kFile), text);

    // A path that exists but cannot be read as a file is never replaced.
    ASSERT_EQ(mkdir("/tmp/profile.dir", 0755), 0);
    EXPECT_EQ(write_profile_string("s", "a", "1", "/tmp/profile.dir"), 0);
    struct stat st;
    ASSERT_EQ(stat("/tmp/profile.dir", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(Profile, FailedWriteKeepsTheOldFile) {
    // The test mounts a file system, so it first makes sure that it runs inside the sandbox and
    // stops otherwise.
    ASSERT_TRUE(camtest::InSandbox());
    ASSERT_EQ(mkdir("/tmp/small", 0755), 0);
    ASSERT_EQ(mount("tmpfs", "/tmp/small", "tmpfs", 0, "size=8k"), 0) << strerror(errno);
    const char* file = "/tmp/small/p.ini";
    camtest::WriteFile(file, "[s]\na=1\n");
    // Fill the file system so the new text cannot be written.
    std::string filler(4096, 'f');
    // Write results are ignored on purpose, as running out of room is the aim. With 4 KiB pages
    // the 8k mount holds two: one for p.ini and one for a filler, leaving no page for the new text
    // of about 4000 bytes.
    for (int i = 0; i < 8; ++i) {
        FILE* f = fopen(("/tmp/small/fill" + std::to_string(i)).c_str(), "w");
        if (f == nullptr) break;
        fwrite(filler.data(), 1, filler.size(), f);
        fclose(f);
    }
    EXPECT_EQ(write_profile_string("s", "a", std::string(4000, '2').c_str(), file), 0);
    // The old text has to be complete after the failure, so it must not be truncated before the
    // new one is safely stored.
    EXPECT_EQ(camtest::ReadFile(file), "[s]\na=1\n");
    umount("/tmp/small");
}

// A bad argument ends the process instead of returning an error. An empty key is reported by the
// same check as a null one, and a size of 0 is refused because not even a terminator would fit.
TEST(Profile, NullNamesStopTheProcess) {
    char value[8];
    EXPECT_DEATH(read_profile_string(NULL, "k", value, sizeof value, NULL, kFile), "section != NULL");
    EXPECT_DEATH(read_profile_string("s", "", value, sizeof value, NULL, kFile), "key != NULL");
    EXPECT_DEATH(read_profile_string("s", "k", value, 0, NULL, kFile), "size > 0");
    EXPECT_DEATH(write_profile_string("s", "k", NULL, kFile), "value != NULL");
}

// What Python's configparser reads from a file that only our writer made.
std::map<std::string, std::string> ConfigParserView(const std::string& path) {
    camtest::WriteFile("/tmp/view.py",
                       "import configparser, sys\n"
                       "p = configparser.RawConfigParser(delimiters=('=',), comment_prefixes=(';',),\n"
                       "                                 interpolation=None, strict=True)\n"
                       "p.optionxform = str\n"
                       "p.read(sys.argv[1])\n"
                       "for s in p.sections():\n"
                       "    for k, v in p.items(s):\n"
                       "        print(s + '\\t' + k + '\\t' + v)\n");
    std::map<std::string, std::string> out;
    std::string cmd = "python3 /tmp/view.py " + path;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) return out;
    char line[512];
    while (fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        // The output line is section, tab, key, tab, value. For net, ip and 5 the tabs are at 3
        // and 6, so the key starts at 4 and has 6 - 3 - 1 = 2 characters.
        size_t a = l.find('\t'), b = l.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        out[l.substr(0, a) + "/" + l.substr(a + 1, b - a - 1)] = l.substr(b + 1);
    }
    // A parsing error in Python ends in a nonzero exit status, so this is where a file it cannot
    // accept becomes a test failure.
    EXPECT_EQ(pclose(p), 0);
    return out;
}

// There are 28 possible names for 120 writes, so at least 92 of them replace an existing value.
// The fixed seed makes a failure repeatable.
TEST(Profile, ConfigParserReadsWhatWeWrite) {
    camtest::RemoveFile(kFile);
    std::mt19937 rng(7);
    std::map<std::string, std::string> model;
    const char* sections[] = {"net", "video", "audio", "ptz"};
    const char* keys[] = {"ip", "mask", "Rate", "speed", "speed2", "mode", "x"};
    for (int i = 0; i < 120; ++i) {
        std::string s = sections[rng() % 4], k = keys[rng() % 7];
        std::string v = std::to_string(rng() % 100000) + (rng() % 3 == 0 ? "%x" : "");
        ASSERT_EQ(write_profile_string(s.c_str(), k.c_str(), v.c_str(), kFile), 1);
        model[s + "/" + k] = v;
    }
    // Comparing the maps as a whole catches missing and changed entries as well as surplus ones.
    EXPECT_EQ(ConfigParserView(kFile), model);
    for (const auto& [name, v] : model) {
        std::string s = name.substr(0, name.find('/')), k = name.substr(name.find('/') + 1);
        char value[32];
        ASSERT_EQ(read_profile_string(s.c_str(), k.c_str(), value, sizeof value, NULL, kFile), 1);
        EXPECT_EQ(v, value);
    }
}

}  // namespace
