// The stack's non-volatile store: one file a key below "/diziv/board/nvs" on the system volume,
// named by the board identity and the key.
#include "bluetooth/port/diziv_port.h"
#include "ruda/fs/ffs/ffs.h"

#include <string.h>

namespace {

constexpr u32 kVolume = 0;
u8 g_identity[6] = {'X', 'X', 'X', 'X', 'X', 'X'};

void hex2(char* out, u8 b) {
    static const char kDigits[] = "0123456789ABCDEF";
    out[0] = kDigits[b >> 4];
    out[1] = kDigits[b & 15];
}

} // namespace

void nvs_init(const u8* identity, u32 length) {
    if (ffs_mkdir(kVolume, "/diziv") == 0 && ffs_mkdir(kVolume, "/diziv/board") == 0)
        ffs_mkdir(kVolume, "/diziv/board/nvs");
    memset(g_identity, 'X', sizeof g_identity);
    if (identity) memcpy(g_identity, identity, length < 6 ? length : 6);
}

void nvs_key_range(u32* first, u32* last) {
    *first = NVS_FIRST_KEY;
    *last = NVS_LAST_KEY;
}

void nvs_path(char* out, u32 key) {
    static const char kDir[] = "/diziv/board/nvs/";
    memcpy(out, kDir, sizeof kDir - 1);
    char* p = out + sizeof kDir - 1;
    for (u8 b : g_identity) {
        hex2(p, b);
        p += 2;
    }
    *p++ = '-';
    char digits[8];
    int n = 0;
    for (u32 k = key; k || n < 2; k >>= 4)
        digits[n++] = "0123456789ABCDEF"[k & 15];
    while (n)
        *p++ = digits[--n];
    memcpy(p, ".nvo", 5);
}

u32 nvs_find_free(u32* key) {
    for (u32 k = NVS_FIRST_KEY; k <= NVS_LAST_KEY; k++) {
        char path[64];
        nvs_path(path, k);
        FfsStat st;
        if (ffs_stat(kVolume, path, &st) != 0) {
            *key = k;
            return 1;
        }
    }
    return 0;
}

u32 nvs_read(u32 key, void* buffer, u32 length) {
    char path[64];
    nvs_path(path, key);
    FfsFile* f = ffs_open(kVolume, path, "r");
    if (is_error_ptr(f)) return 0;
    u32 n = fs_read(buffer, 1, length, f);
    u32 closed = ffs_close(f);
    return n == length && closed == 0;
}

u32 nvs_write(u32 key, const void* buffer, u32 length) {
    char path[64];
    nvs_path(path, key);
    FfsFile* f = ffs_open(kVolume, path, "w+");
    if (is_error_ptr(f)) return 0;
    u32 n = ffs_write(buffer, 1, length, f);
    u32 closed = ffs_close(f);
    return n == length && closed == 0;
}

u32 nvs_delete(u32 key) {
    char path[64];
    nvs_path(path, key);
    return ffs_delete(kVolume, path) == 0;
}
