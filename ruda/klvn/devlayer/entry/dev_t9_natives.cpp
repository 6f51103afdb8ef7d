// The T9 natives' services for the device layer's T9 core: the shared user database buffer and
// its file, and the language database loaders. The default paths are the flash image's, taken
// when the Java side has not named its own.
#include "native/com/veltra/nih/tegic/t9_natives.h"
#include "ruda/klvn/devlayer/entry/dev_entry.h"
#include "ruda/klvn/devlayer/input/dev_t9_core.h"
#include "ruda/port/mem/heap.h"

namespace {

bool default_path(u16** slot, const char* path) {
    if (*slot) return true;
    u16 wide[64];
    u32 n = 0;
    for (; path[n] && n < 63; n++)
        wide[n] = u8(path[n]);
    return copyToGlobal(slot, wide, n);
}

uint32_t open_user_database(uint8_t** buffer) {
    T9NativeState& s = t9_state;
    if (!default_path(&s.udb_path, "/t9user.udb")) return 1;
    u32 status = SetupT9DataBase(&s.udb, s.udb_path, kT9UdbSize, &s.udb_saved, "UDB");
    *buffer = status == 0 ? s.udb : nullptr;
    return status;
}

void free_user_database() {
    if (t9_state.udb) efree(t9_state.udb);
    t9_state.udb = nullptr;
}

// The natives' loader answers for the language they were set to: the record's is taken.
uint32_t load_database(T9Record* record, uint32_t unused, const uint8_t** buffer, uint32_t* word) {
    T9NativeState& s = t9_state;
    if (!default_path(&s.ldb_path, "/jre/lib/t9/english.ldb")) return 0;
    s.language = u16(t9_u16(record, kT9OffLanguage) & 0xFF);
    return LoadT9LDB(record, unused, buffer, word);
}

// The Chinese database of the handset's pinyin and stroke input, unless the natives named one.
uint32_t load_chinese(T9Record* record, void* header) {
    if (!default_path(&t9_state.chinese_path, "/jre/lib/t9/chinese.cdb")) return 58;
    return t9_readChineseLdb(record, header);
}

} // namespace

void DevT9UseNatives() {
    DevT9Hooks.openUserDatabase = open_user_database;
    DevT9Hooks.freeUserDatabase = free_user_database;
    DevT9Hooks.loader = load_database;
    DevT9Hooks.chineseLoader = load_chinese;
}
