// Prints the directory get_run_path() finds for this program.
#include <cstdio>

#include "camcore/system.h"

int main() {
    char dir[4096];
    const char* p = get_run_path(dir, sizeof dir);
    printf("%s\n", p ? p : "(null)");
    return p ? 0 : 1;
}
