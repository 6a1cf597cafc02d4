// The voice prompt files of the play commands, chosen by language.
#include <unistd.h>

#include <cstring>

#include "camcore/peers.h"

namespace {

// Hands callers the paths of the voice prompts in the wanted language. Both entry points gather
// their output pointers into an array, match it by position with a prompt table and let Choose
// fill it; the twelve-prompt one gives out the silent file instead while a flag file exists. The
// paths are string literals, so callers must not free them.
struct Prompt {
    const char* cn;
    const char* en;
};

#define PROMPT(name) {"/opt/ch/mp3/" name "_cn.mp3", "/opt/ch/mp3/" name "_en.mp3"}
const Prompt kPrompts[12] = {
    PROMPT("s16k_a_reaytoconfigure"), PROMPT("s16k_a_identifiedok"),     PROMPT("s16k_a_connecting"),
    PROMPT("s16k_a_configureok"),     PROMPT("s16k_a_timeout"),          PROMPT("s16k_a_waiting_config"),
    PROMPT("s16k_a_internetok"),      PROMPT("s16k_a_invalid"),          PROMPT("s16k_a_factory_restore"),
    PROMPT("switch_to_voiceconfig"),  PROMPT("choose_voiceconfig"),      PROMPT("s16k_wait_config_timeout"),
};
const Prompt kExtra[2] = {PROMPT("s16k_selectlan2add"), PROMPT("s16k_bindsuccess")};
#undef PROMPT
constexpr const char* kSilent = "/opt/ch/mp3/no_sound_en.mp3";

bool Exists(const char* path) { return access(path, F_OK) == 0; }
bool Chinese(const char* language) { return language && strcmp(language, "zh_cn") == 0; }

// Fills the outputs (null ones are skipped); the result by the last prompt.
int Choose(const char* language, const Prompt* prompts, const char** out[], int n) {
    // The Chinese path goes in first with no file check, so an output whose English file is absent
    // still ends up with a path. A null language counts as not Chinese.
    for (int i = 0; i < n; ++i)
        if (out[i]) *out[i] = prompts[i].cn;
    if (Chinese(language)) return 0;
    for (int i = 0; i < n; ++i)
        if (out[i] && Exists(prompts[i].en)) *out[i] = prompts[i].en;
    // Only the last entry of the table decides: 1 can come back although an earlier output kept
    // its Chinese path.
    return Exists(prompts[n - 1].en) ? 1 : 0;
}

}  // namespace

extern "C" {

int InitAudioFilebyLan(const char* language, const char** p1, const char** p2, const char** p3, const char** p4,
                       const char** p5, const char** p6, const char** p7, const char** p8, const char** p9,
                       const char** p10, const char** p11, const char** p12) {
    const char** out[12] = {p1, p2, p3, p4, p5, p6, p7, p8, p9, p10, p11, p12};
    if (Exists(VOICE_NO_TIPS_FLAG)) {
        for (const char** o : out)
            if (o) *o = kSilent;
        return 0;
    }
    return Choose(language, kPrompts, out, 12);
}

int InitAudioFileExtrabyLan(const char* language, const char** p1, const char** p2) {
    const char** out[2] = {p1, p2};
    return Choose(language, kExtra, out, 2);
}

}  // extern "C"
