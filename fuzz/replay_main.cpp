// Replays kept fuzz inputs (files or folders of files) through a fuzz target.
#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Gives each file named on the command line, or found below a named folder, to the linked fuzz
// target and prints how many were run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static int RunFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> buf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(buf.data(), buf.size());
    return 1;
}

static int Run(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return 0;
    if (!S_ISDIR(st.st_mode)) return RunFile(path);
    int n = 0;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d)) {
            // This also skips "." and "..", which would recurse without end.
            if (e->d_name[0] == '.') continue;
            n += Run(path + "/" + e->d_name);
        }
        closedir(d);
    }
    return n;
}

int main(int argc, char** argv) {
    int n = 0;
    for (int i = 1; i < argc; ++i) n += Run(argv[i]);
    printf("replayed %d inputs\n", n);
    return 0;
}
