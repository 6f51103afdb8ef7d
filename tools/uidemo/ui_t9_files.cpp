// uidemo's T9 databases for the textedit scene: the build's English database read from the
// host's file system and a user database in memory, set as the device layer's hooks when the
// scene starts.
#include <cstdio>
#include <cstdlib>

#include "kits/t9/t9.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "tools/uidemo/ui_scenes.h"

// The build's database (uidemo's own build names it; UIDEMO_T9_LDB in the environment wins).
#ifndef UIDEMO_T9_LDB
#define UIDEMO_T9_LDB "images/t9/english.ldb"
#endif

namespace uidemo {
namespace {

alignas(8) uint8_t g_ldb[1 << 20];
uint32_t g_ldb_size;
alignas(8) uint8_t g_udb[kT9UdbSize];

uint32_t open_udb(uint8_t** buffer) {
    *buffer = g_udb;
    return 0;
}

uint32_t load_ldb(T9Record*, uint32_t, const uint8_t** buffer, uint32_t*) {
    *buffer = g_ldb;
    return g_ldb_size & 0xFFFF;
}

void start_t9() {
    if (!g_ldb_size) {
        const char* path = getenv("UIDEMO_T9_LDB");
        if (!path) path = UIDEMO_T9_LDB;
        if (FILE* f = fopen(path, "rb")) {
            g_ldb_size = uint32_t(fread(g_ldb, 1, sizeof g_ldb, f));
            fclose(f);
        } else {
            fprintf(stderr, "uidemo: no T9 database at %s\n", path);
        }
    }
    DevT9Hooks = {open_udb, nullptr, load_ldb, nullptr};
}

} // namespace

void use_host_t9_files() {
    set_textedit_start(start_t9);
}

void start_host_t9() {
    start_t9();
}

} // namespace uidemo
