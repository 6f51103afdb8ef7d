// The T9 natives' files and callbacks: reading and saving database files, the database set-up
// shared with the browser suite, the language and Chinese database loaders, the request
// handler and the character classifier.
#include <cstring>

#include "jvm/runtime/exceptions.h"
#include "kits/t9/t9_cdb.h"
#include "kits/t9/t9_ldb.h"
#include "native/com/veltra/nih/tegic/t9_natives.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/ffs_tools.h"

T9NativeState t9_state;

namespace {

u32 units(const u16* s) {
    u32 n = 0;
    while (s && s[n])
        n++;
    return n;
}

// The path in 8 bits for the replacing writer; false for a path it cannot name.
bool narrow(const u16* path, char* out, u32 size) {
    u32 n = units(path);
    if (n == 0 || n >= size) return false;
    for (u32 i = 0; i < n; i++) {
        if (path[i] == 0 || path[i] > 0x7E) return false;
        out[i] = char(path[i]);
    }
    out[n] = 0;
    return true;
}

// The classifier's tables over the Chinese databases' private-use symbols: non-zero for the
// symbols that belong to a word (strokes, phonetic letters and their tones), zero for the
// separators and punctuation among them (the last six of each range).
constexpr u32 kStrokeFirst = 0xEEB8, kStrokeCount = 154;
constexpr u32 kPhoneticFirst = 0xEF88, kPhoneticCount = 409;
struct ClassTables {
    u16 strokes[kStrokeCount];
    u16 phonetic[kPhoneticCount];
    constexpr ClassTables() : strokes(), phonetic() {
        for (u32 i = 0; i < kStrokeCount; i++)
            strokes[i] = i < kStrokeCount - 6 ? u16(1 + i / 32) : 0;
        for (u32 i = 0; i < kPhoneticCount; i++)
            phonetic[i] = i < kPhoneticCount - 6 ? u16(1 + i / 64) : 0;
    }
};
constexpr ClassTables kClassTables;

// The key lists of keys 10, 11 and 12.
constexpr u16 kZeroKey[] = {' ', '0'};

} // namespace

bool copyToGlobal(u16** slot, const u16* chars, u32 count) {
    if (*slot) efree(*slot);
    *slot = nullptr;
    if (count == 0) return true; // an empty text leaves the slot empty
    u16* copy = static_cast<u16*>(emallocz(count * 2 + 2));
    if (!copy) {
        vm_throwOutOfMemoryError();
        return false;
    }
    memcpy(copy, chars, count * 2);
    *slot = copy;
    return true;
}

bool t9_readFile(u32 volume, const u16* path, u8** buffer, u32* size) {
    u32 n = units(path);
    if (!n || ffs_exists_w(volume, path, n) != 1) return false;
    u32 bytes = ffs_filesize_w(volume, path, n);
    if (bytes == 0 || is_error(bytes)) return false;
    u8* data = static_cast<u8*>(emallocz(bytes));
    if (!data) return false;
    FfsFile* f = ffs_open_w(volume, path, n, "r");
    if (!f || is_error_ptr(f)) {
        efree(data);
        return false;
    }
    u32 got = fs_read(data, 1, bytes, f);
    ffs_close(f);
    if (got != bytes) {
        efree(data);
        return false;
    }
    *buffer = data;
    *size = bytes;
    return true;
}

bool t9_saveFile(u32 volume, const u16* path, const u8* buffer, u32 size) {
    char name[256];
    if (!buffer || !narrow(path, name, sizeof name)) return false;
    return write_to_ffs(volume, name, buffer, size) == 0;
}

extern "C" {

u32 SetupT9DataBase(u8** slot, const u16* path, u32 size, u16* saved, const char* name) {
    if (*slot) return 0;
    *saved = 0;
    bool udb = !strcmp(name, "UDB"), cdb = !strcmp(name, "CDB");
    u32 volume = u32(ffs_user_volume());
    char name8[256];
    if (narrow(path, name8, sizeof name8)) ffs_replace_recover(volume, name8);
    u8* data = nullptr;
    u32 got = 0;
    if (t9_readFile(volume, path, &data, &got)) {
        if (got != size) {
            // A file of another size is not this database: never handed over as the buffer.
            kprintf("#### T9 -- %s file has %d bytes, not %d; an empty %s is used\n", name, got,
                    size, name);
            efree(data);
        } else if (udb || cdb) {
            u16 zero = 0;
            memcpy(data + (udb ? 4 : 2), &zero, 2);
            *slot = data;
            return 0;
        } else {
            efree(data);
            return 1;
        }
    }
    data = static_cast<u8*>(emallocz(size));
    if (!data) {
        vm_throwOutOfMemoryError();
        return 1;
    }
    *slot = data;
    return 0;
}

u32 LoadT9LDB(T9Record* request, u32, const u8** buffer, u32* word) {
    T9NativeState& s = t9_state;
    if (t9_u16(request, kT9OffLanguage) != (s.language | 0x100)) return 0;
    if (!s.ldb || s.ldb_language != s.language) {
        if (s.ldb) efree(s.ldb);
        s.ldb = nullptr;
        s.ldb_size = 0;
        u8* data = nullptr;
        u32 size = 0;
        if (!t9_readFile(ffs_jre_volume(), s.ldb_path, &data, &size)) {
            kprintf(
                "#### CRITICAL ERROR in T9 -- %s( Cannot read LDB file -- filename is empty )\n",
                "LoadT9LDB");
            return 0;
        }
        if (T9LdbCheck(data, size, nullptr)) {
            kprintf("#### CRITICAL ERROR in T9 -- %s( LDB file is damaged )\n", "LoadT9LDB");
            efree(data);
            return 0;
        }
        s.ldb = data;
        s.ldb_size = size;
        s.ldb_language = s.language;
    }
    if (word && *word) *word = 0;
    if (buffer) *buffer = s.ldb;
    return s.ldb_size & 0xFFFF;
}

u32 t9_readChineseLdb(T9Record*, void* header) {
    T9NativeState& s = t9_state;
    if (!s.chinese) {
        u8* data = nullptr;
        u32 size = 0;
        if (!t9_readFile(ffs_jre_volume(), s.chinese_path, &data, &size)) return 58;
        s.chinese = data;
        s.chinese_size = size;
    }
    // The tables' offsets become addresses; one outside the file makes a bad database.
    return T9CdbFillHeader(s.chinese, s.chinese_size, header) ? 58 : 0;
}

u32 t9_handleRequest(T9Record* record, T9Request* request) {
    if (request->kind == 1) {
        if (request->sub_kind == 1) {
            u32 value = request->character;
            memcpy(reinterpret_cast<u8*>(record) + kT9OffRequest, &value, 4);
        }
        return 0;
    }
    if (request->kind != 2) return 0;
    u16 list[16];
    u32 count = 0;
    u32 key = request->sub_kind;
    if (key == 10) {
        memcpy(list, kZeroKey, sizeof kZeroKey);
        count = 2;
    } else if (key == 11 || key == 12) {
        count = 0;
    } else if (T9AWKeyChars(record, key, 1, list, 16, &count)) {
        return 0;
    }
    if (count == 0) return 0;
    if (request->character == 27) {
        request->character = list[0];
        return 0;
    }
    for (u32 i = 0; i < count; i++)
        if (list[i] == request->character) {
            request->character = list[(i + 1) % count];
            break;
        }
    return 0;
}

u32 t9_classifyChar(T9Record* record, const u16* character) {
    u32 c = *character;
    const u16* table = kClassTables.strokes;
    u32 first = kStrokeFirst, count = kStrokeCount;
    if (t9_u16(record, kT9OffLanguage) == 260) {
        table = kClassTables.phonetic;
        first = kPhoneticFirst;
        count = kPhoneticCount;
    }
    if (c < first || c >= first + count) return 0;
    return table[c - first] ? 0 : 46;
}

} // extern "C"
