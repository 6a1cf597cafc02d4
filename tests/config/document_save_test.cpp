// The guarded save: flag files, validation, messages, and replacing the file
// so that an interruption at any point leaves the old or the new document.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "camcore/config.h"
#include "camcore/diag.h"
#include "config/document.h"
#include "config/document_support.h"

namespace {

// Runs SaveConfigXml on real files in /mnt/nand and /tmp and judges it by its return value, its
// messages and what is left on disk. Doc builds documents that differ in their language, so
// comparing the file with Doc("old") or Doc("new") tells which one is in place. The interruption
// tests share g_step and g_fail_at with a hook that the save calls at its steps: one run with
// g_fail_at at -1 counts the calls, then further runs fail or die at each number. g_step must
// return to 0 before each such run.
const char kConfigFile[] = "/mnt/nand/config.xml";
const char kValidation[] = "/tmp/config.xml.tmp";

// The filler sits inside an XML comment, so it makes the text longer without changing what a
// parser reads from it. With 0 the comment is empty and the document is still well formed.
std::string Doc(const std::string& language, size_t filler = 0) {
    return "<?xml version=\"1.0\" encoding=\"GB2312\" ?>\r\n<IPCConfig>\r\n<SystemConfig>\r\n<MiscConfig\r\nLanguage=\"" +
           language + "\"\r\n/>\r\n</SystemConfig>\r\n<!--" + std::string(filler, 'f') + "-->\r\n</IPCConfig>\r\n";
}

// readdir gives no fixed order, which does no harm here because the callers expect a single name.
// A directory that cannot be opened yields an empty list, and that fails their comparison too.
std::vector<std::string> FilesIn(const char* dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(DocumentSave, WritesTheFileAtomicallyWithPrivateMode) {
    camtest::WriteFile(kConfigFile, Doc("old"));
    // Starts from a wider mode, so that 0600 afterwards can only come from the save and not from
    // the file it replaced.
    chmod(kConfigFile, 0644);
    ASSERT_EQ(SaveConfigXml(Doc("new").c_str(), kConfigFile), 0);
    EXPECT_EQ(camtest::ReadFile(kConfigFile), Doc("new"));
    struct stat st;
    ASSERT_EQ(stat(kConfigFile, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(doctest::Exists(kValidation));
    // A temporary file left beside the target would show up here as a second name.
    EXPECT_EQ(FilesIn("/mnt/nand"), std::vector<std::string>{"config.xml"});
    // A new target.
    ASSERT_EQ(SaveConfigXml(Doc("b").c_str(), "/mnt/nand/backup.xml"), 0);
    EXPECT_EQ(camtest::ReadFile("/mnt/nand/backup.xml"), Doc("b"));
}

TEST(DocumentSave, FlagFilesHoldSavingBack) {
    for (const char* flag : {"/tmp/flag.mode.factory", "/opt/ch/flag.not.save.config", "/tmp/fix_dev_config.flag",
                             "/tmp/updating_firmware"}) {
        camtest::WriteFile(kConfigFile, Doc("old"));
        camtest::WriteFile(flag, "");
        EXPECT_EQ(SaveConfigXml(Doc("new").c_str(), kConfigFile), 0) << flag;
        // Invalid text also returns 0 under a flag, which shows that the flags are looked at
        // before the text is validated.
        EXPECT_EQ(SaveConfigXml("not xml", kConfigFile), 0) << flag;
        EXPECT_EQ(camtest::ReadFile(kConfigFile), Doc("old")) << flag;
        EXPECT_FALSE(doctest::Exists(kValidation)) << flag;
        // Without this the next pass would be held back by the old flag and prove nothing about
        // its own.
        camtest::RemoveFile(flag);
    }
}

TEST(DocumentSave, InvalidTextNeverReachesTheFile) {
    camtest::WriteFile(kConfigFile, Doc("old"));
    // An unclosed root, a wrong root, no text at all, and an attribute given twice.
    for (const char* bad : {"<IPCConfig>", "<Other/>", "", "<IPCConfig><a x='1' x='2'></IPCConfig>"}) {
        EXPECT_EQ(SaveConfigXml(bad, kConfigFile), -1) << bad;
        EXPECT_EQ(camtest::ReadFile(kConfigFile), Doc("old")) << bad;
        EXPECT_EQ(camtest::ReadFile(kValidation), bad) << "the text stays for inspection";
    }
}

// What the save says in each case, in order; the document itself is never
// printed.
TEST(DocumentSave, MessagesSayWhatHappened) {
    // The messages in says are looked for in the order listed. An empty list is stricter: the save
    // must then print nothing.
    struct Case {
        const char* name;
        const char* flag;  // present during the save, or null
        std::string text;
        const char* path;
        int result;
        std::vector<const char*> says;
    } cases[] = {
        {"factory mode", "/tmp/flag.mode.factory", Doc("new"), kConfigFile, 0, {}},
        {"held", "/opt/ch/flag.not.save.config", Doc("new"), kConfigFile, 0,
         {"get flag flag.not.save.config , not save config\n\n"}},
        {"fixed", "/tmp/fix_dev_config.flag", Doc("new"), kConfigFile, 0,
         {"get flag flag.not.save.config , not save config\n\n"}},
        {"updating", "/tmp/updating_firmware", Doc("new"), kConfigFile, 0, {"firmware updating , not save config\n\n"}},
        {"invalid", nullptr, "<Other Language=\"secret\"/>", kConfigFile, -1, {"parse config.xml.tmp fail\n\n"}},
        {"valid", nullptr, Doc("new"), kConfigFile, 0, {"parse config.xml.tmp success\n\n"}},
        {"no directory", nullptr, Doc("new"), "/mnt/nand/no/dir/config.xml", -1,
         {"parse config.xml.tmp success\n\n", "open /mnt/nand/no/dir/config.xml error\r\n\n"}},
        // Something that is no file stands where the validation copy goes.
        {"validation file blocked", nullptr, Doc("new"), kConfigFile, -1, {"open error\r\n\n"}},
    };
    for (const Case& k : cases) {
        camtest::WriteFile(kConfigFile, Doc("old"));
        if (k.flag != nullptr) camtest::WriteFile(k.flag, "");
        // This case is picked out by its name because a flag is a plain file, while here a
        // directory must stand at the validation path.
        const bool blocked = strcmp(k.name, "validation file blocked") == 0;
        if (blocked) {
            ASSERT_EQ(mkdir(kValidation, 0700), 0);
        }
        const std::string said =
            doctest::Said([&] { EXPECT_EQ(SaveConfigXml(k.text.c_str(), k.path), k.result) << k.name; });
        if (k.flag != nullptr) camtest::RemoveFile(k.flag);
        if (blocked) rmdir(kValidation);
        size_t at = 0;
        for (const char* text : k.says) {
            // The search starts where the last match left off, so messages in the wrong order are
            // not found.
            at = doctest::SaidBy(said, "SaveConfigXml", text, at);
            EXPECT_NE(at, std::string::npos) << k.name << ": " << text << " in " << said;
            // npos is the largest size_t, so the increment below would turn it into 0 and the next
            // search would start over from the beginning.
            if (at == std::string::npos) break;
            ++at;
        }
        if (k.says.empty()) {
            EXPECT_EQ(said, "") << k.name;
        }
        EXPECT_EQ(said.find("Language"), std::string::npos) << k.name << ": the document was printed";
        // A result of 0 is not enough to expect the new text, since a save held back by a flag
        // also returns 0 and leaves the old file.
        EXPECT_EQ(camtest::ReadFile(kConfigFile), k.result == 0 && k.flag == nullptr ? Doc("new") : Doc("old"))
            << k.name;
    }

    // The node passed below has no closing tag, so the document built around it does not parse.
    // Both layers must report it: SaveConfigXml the parse, SaveConfigNode the section.
    camtest::WriteFile(kConfigFile, "<IPCConfig>\r\n</IPCConfig>\r\n");
    const std::string said =
        doctest::Said([] { EXPECT_EQ(SaveConfigNode("<SystemConfig>\r\n", "<SystemConfig>", "</SystemConfig>"), -1); });
    EXPECT_NE(doctest::SaidBy(said, "SaveConfigXml", "parse config.xml.tmp fail\n\n"), std::string::npos) << said;
    EXPECT_NE(doctest::SaidBy(said, "SaveConfigNode", "can not save <SystemConfig> cfg\n"), std::string::npos) << said;
}

// An old validation file (or a link planted there) is replaced, never
// written through.
TEST(DocumentSave, ValidationFileIsNotFollowed) {
    camtest::WriteFile("/tmp/victim", "keep");
    ASSERT_EQ(symlink("/tmp/victim", kValidation), 0);
    camtest::WriteFile(kConfigFile, Doc("old"));
    // Invalid text is used on purpose: a failed validation leaves its copy in place, so there is
    // something to examine afterwards.
    ASSERT_EQ(SaveConfigXml("<Other/>", kConfigFile), -1);
    EXPECT_EQ(camtest::ReadFile("/tmp/victim"), "keep");
    struct stat st;
    // stat would follow a link and describe the victim; lstat describes whatever stands at the
    // path itself.
    ASSERT_EQ(lstat(kValidation, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(DocumentSave, UnwritableTargetFails) {
    EXPECT_EQ(SaveConfigXml(Doc("x").c_str(), "/mnt/nand/no/such/dir/config.xml"), -1);
    EXPECT_EQ(SaveConfigXml(Doc("x").c_str(), nullptr), -1);
}

// Failures injected at each step of writing: the save fails, and the file
// and its directory are as before.
int g_fail_at = -1;
// Number of hook calls since the last reset, and so the index of the step about to run.
int g_step = 0;
// Counts the call whether or not it fails. With g_fail_at at -1 no step number matches, so the
// hook only counts; with 4 the fifth call reports a failure.
bool FailAt(const char*) { return g_step++ == g_fail_at; }

TEST(DocumentSave, EveryFailedStepLeavesTheOldFile) {
    const std::string next = Doc("new", 20000);  // several write chunks
    int steps = 0;
    {
        camtest::WriteFile(kConfigFile, Doc("old"));
        g_fail_at = -1;
        g_step = 0;
        camcore::cfg::SetSaveFaultHook(FailAt);
        ASSERT_EQ(SaveConfigXml(next.c_str(), kConfigFile), 0);
        steps = g_step;
    }
    // If the hook were not called, steps would be 0 and the loop below would pass without testing
    // anything.
    ASSERT_GT(steps, 10);
    for (int k = 0; k < steps; ++k) {
        camtest::WriteFile(kConfigFile, Doc("old"));
        g_fail_at = k;
        g_step = 0;
        const int r = SaveConfigXml(next.c_str(), kConfigFile);
        const std::string now = camtest::ReadFile(kConfigFile);
        if (k == steps - 1) {
            // The directory sync comes after the rename: the new file is in
            // place, but the save cannot promise it lasts.
            EXPECT_EQ(r, -1);
            EXPECT_EQ(now, next);
        } else {
            EXPECT_EQ(r, -1) << "step " << k;
            EXPECT_EQ(now, Doc("old")) << "step " << k;
        }
        // A failed save must also remove its temporary file, whichever step it stopped at.
        EXPECT_EQ(FilesIn("/mnt/nand"), std::vector<std::string>{"config.xml"}) << "step " << k;
    }
    camcore::cfg::SetSaveFaultHook(nullptr);
}

// A process that dies at any step of the save (the hook ends it there)
// leaves a file that reads as the old or the new document.
bool DieAt(const char*) {
    // _exit ends the process at once, without running destructors or flushing stdio buffers, which
    // is close to a sudden death.
    if (g_step++ == g_fail_at) _exit(0);
    return false;
}

// Goes through the real configuration reader, so the file must parse as well as match. The record
// starts zeroed, and Language is compared only if the read succeeded.
bool ReadsAs(const std::string& language) {
    GlobalConfig* c = static_cast<GlobalConfig*>(calloc(1, sizeof(GlobalConfig)));
    const bool ok = GetConfigFromXml(c) == 0 && language == c->system_config.misc_config.Language;
    free(c);
    return ok;
}

TEST(DocumentSave, DeathAtAnyStepLeavesOldOrNew) {
    const std::string next = Doc("new", 20000);
    camtest::WriteFile(kConfigFile, Doc("old"));
    g_fail_at = -1;
    g_step = 0;
    camcore::cfg::SetSaveFaultHook(FailAt);
    ASSERT_EQ(SaveConfigXml(next.c_str(), kConfigFile), 0);
    camcore::cfg::SetSaveFaultHook(nullptr);
    const int steps = g_step;
    // Dying before each step, and after the last one.
    for (int k = 0; k <= steps; ++k) {
        camtest::WriteFile(kConfigFile, Doc("old"));
        // The child gets its own copy of the hook and counters. The parent's hook stays null, so
        // its own save further down runs undisturbed.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            g_fail_at = k;
            g_step = 0;
            camcore::cfg::SetSaveFaultHook(DieAt);
            SaveConfigXml(next.c_str(), kConfigFile);
            // Reached when no step matched, as with k equal to steps. The exit status is not
            // examined; the parent judges by the file alone.
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string now = camtest::ReadFile(kConfigFile);
        EXPECT_TRUE(now == Doc("old") || now == next) << "step " << k;
        EXPECT_TRUE(ReadsAs("old") || ReadsAs("new")) << "step " << k;
        // In the last round the save ran to its end, so the old document is no longer acceptable.
        if (k == steps) {
            EXPECT_EQ(now, next);
        }
        // Whatever a death left beside the file goes with the next save.
        ASSERT_EQ(SaveConfigXml(Doc("old").c_str(), kConfigFile), 0);
        EXPECT_EQ(FilesIn("/mnt/nand"), std::vector<std::string>{"config.xml"}) << "step " << k;
    }
}

// The same with a real kill at arbitrary moments of a child saving in a loop.
TEST(DocumentSave, KilledSaverLeavesOldOrNew) {
    // The sizes differ widely, so a cut or mixed file equals neither text.
    const std::string a = Doc("aaa", 30000), b = Doc("bbb", 60000);
    camtest::WriteFile(kConfigFile, a);
    for (int round = 0; round < 24; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child leaves this loop only by being killed. It begins with b because the file
            // already holds a, so the first save is a real change.
            for (int n = 0;; ++n) SaveConfigXml((n % 2 ? a : b).c_str(), kConfigFile);
        }
        // Spreads the kills between 200 and 5199 microseconds: round 0 waits 200, round 13 waits
        // 200 + 5161 % 5000 = 361.
        usleep(static_cast<useconds_t>(200 + round * 397 % 5000));
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child is reaped it can no longer touch the file, so the read below sees a
        // settled state.
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        const std::string now = camtest::ReadFile(kConfigFile);
        EXPECT_TRUE(now == a || now == b) << "round " << round << ", " << now.size() << " bytes";
    }
}

}  // namespace
