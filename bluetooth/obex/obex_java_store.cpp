// The Java-served object store: requests posted as OBEX events, the one reply slot they share,
// the search slots, and the open objects over the files Java opened.
#include "bluetooth/obex/obex_java_store.h"

#include <cstring>

#include "bluetooth/evq.h"
#include "ruda/port/mem/heap.h"
#include "ruda/pvmedia/file/veltra_file.h"

namespace {

constexpr u16 NO_REPLY = 0xFFFF;
constexpr u32 FREE_SLOT = 0x7FFFFFFF;

volatile LockWord g_store_lock;
struct ReplySlot {
    u16 code;
    Semaphore* sem;
    char* answer;
    u32 value;
    u8 info[OBEX_FS_INFO];
} g_reply = {NO_REPLY, nullptr, nullptr, 0, {}};

struct SearchSlot {
    s32 queue;
    u32 id;
};
SearchSlot g_searches[OBEX_FS_SEARCHES];
u32 g_next_search = 1;
bool g_initialised;

ObexFsTable g_table;

const ObexFsFileOps kMediaFileOps = {veltra_file_seek, veltra_file_eof, veltra_file_read,
                                     veltra_file_write, veltra_file_tell};

// A text into a 256-byte field; false when it does not fit whole.
bool set_text(char* field, const char* text) {
    if (!text) return true;
    u32 n = u32(strlen(text));
    if (n > 255) return false;
    memcpy(field, text, n + 1);
    return true;
}

// Waits for Java's answer, the store lock held on entry and return: the reply code, 0 when the
// wait was interrupted.
u16 await_reply() {
    g_reply.code = NO_REPLY;
    for (;;) {
        sem_wait_prepare(g_reply.sem);
        lock_release(&g_store_lock);
        u32 interrupted = sem_wait_complete();
        lock_acquire(&g_store_lock);
        if (interrupted) return OBEX_FS_FAILED;
        if (g_reply.code != NO_REPLY) {
            u16 code = g_reply.code;
            g_reply.code = NO_REPLY;
            return code;
        }
    }
}

void drop_answer() {
    if (g_reply.answer) efree(g_reply.answer);
    g_reply.answer = nullptr;
}

// Posts a request to the queue and waits (store lock held): the reply code, 0 at once when the
// block cannot be made or posted.
u16 request(s32 queue, u32 event, const char* text1, const char* text2, const char* text3, u32 n) {
    if (queue < 0 || !g_reply.sem) return OBEX_FS_FAILED;
    auto* block = static_cast<ObexFsRequest*>(emallocz(sizeof(ObexFsRequest)));
    if (!block) return OBEX_FS_FAILED;
    if (!set_text(block->text1, text1) || !set_text(block->text2, text2) ||
        !set_text(block->text3, text3)) {
        efree(block);
        return OBEX_FS_FAILED;
    }
    block->n = n;
    if (!obex_evq_post(queue, event, 0, 0, 0, ptr_word(block))) {
        efree(block);
        return OBEX_FS_FAILED;
    }
    return await_reply();
}

u32 store_result(u16 code) {
    switch (code) {
    case OBEX_FS_OK:
        return obex::STORE_OK;
    case OBEX_FS_DENIED:
        return obex::STORE_DENIED;
    case OBEX_FS_NOT_FOUND:
        return obex::STORE_NOT_FOUND;
    default:
        return obex::STORE_FAILED;
    }
}

// The information block of a reply: words 0-4 (size, flags with bit 0 for a folder, time), the
// name, the table's address.
void copy_info(obex::StoreInfo* out, bool entry) {
    u32 words[5];
    memcpy(words, g_reply.info, sizeof words);
    if (entry) words[1] |= 0x7000000;
    memset(out, 0, sizeof *out);
    out->size = words[0];
    out->flags = words[1] & 1 ? obex::STORE_DIRECTORY : 0;
    out->mtime = words[2];
    memcpy(out->name, g_reply.info + 20, 259);
    out->name[259] = 0;
}

// Paths outside the three service roots fail at once.
s32 queue_of(const char* path) {
    if (!strstr(path, "/service/op/") && !strstr(path, "/service/ft/") &&
        !strstr(path, "/service/sync/"))
        return -1;
    return obex_queue_of_path(path);
}

u32 j_open(void*, const char* path, u32 mode, u32* object) {
    s32 q = queue_of(path);
    if (q < 0 || strlen(path) > 255) return obex::STORE_FAILED;
    lock_acquire(&g_store_lock);
    u16 code = request(q, 0x50001, path, nullptr, nullptr, mode);
    char* answer = g_reply.answer;
    u32 value = g_reply.value;
    g_reply.answer = nullptr;
    lock_release(&g_store_lock);
    u32 r = store_result(code);
    if (code == OBEX_FS_OK && !answer) r = obex::STORE_FAILED;
    s32 kind = 0;
    if (r == obex::STORE_OK) {
        if (strstr(answer, "/ramfs"))
            kind = VFILE_RAM;
        else if (strstr(answer, "/ffs"))
            kind = VFILE_FFS;
        else if (strstr(answer, "/cf"))
            kind = VFILE_FAT;
        else
            r = obex::STORE_FAILED;
    }
    if (answer) efree(answer);
    if (r != obex::STORE_OK) return r;
    auto* file = static_cast<VeltraFile*>(emallocz(sizeof(VeltraFile)));
    auto* o = static_cast<ObexFsFile*>(emallocz(sizeof(ObexFsFile)));
    if (!file || !o) {
        if (file) efree(file);
        if (o) efree(o);
        return obex::STORE_FAILED;
    }
    file->kind = kind;
    if (kind == VFILE_FAT) {
        file->fat_file = word_ptr<FatFile>(value);
        file->handle = word_ptr<void>(*word_ptr<u32>(value + 4));
    } else {
        file->handle = word_ptr<void>(value);
    }
    o->file = file;
    o->mode = mode;
    set_text(o->path, path);
    if ((mode & obex::STORE_WRITE) && (mode & obex::STORE_APPEND)) {
        obex_fs_file_ops->seek(file, 0, 2);
        o->cache_offset = u32(obex_fs_file_ops->tell(file));
    }
    *object = ptr_word(o);
    return obex::STORE_OK;
}

u32 j_read(void*, u32 object, u32 offset, u32 length, u8* buffer, u32* count) {
    return obex_fs_read(word_ptr<ObexFsFile>(object), offset, length, buffer, count);
}

u32 j_write(void*, u32 object, u32 offset, u32 length, const u8* data, u32* count) {
    return obex_fs_write(word_ptr<ObexFsFile>(object), offset, length, data, count);
}

u32 j_close(void*, u32 object, u32) {
    auto* o = word_ptr<ObexFsFile>(object);
    u32 flushed = obex_fs_flush(o);
    s32 q = queue_of(o->path);
    lock_acquire(&g_store_lock);
    u16 code = request(q, 0x50004, o->path, nullptr, nullptr, 0);
    drop_answer();
    lock_release(&g_store_lock);
    efree(o->file);
    efree(o);
    return flushed == obex::STORE_OK ? store_result(code) : obex::STORE_FAILED;
}

u32 j_info(void*, const char* path, obex::StoreInfo* out) {
    s32 q = queue_of(path);
    if (q < 0) return obex::STORE_FAILED;
    lock_acquire(&g_store_lock);
    u16 code = request(q, 0x50005, path, nullptr, nullptr, 0);
    if (code == OBEX_FS_OK) copy_info(out, false);
    drop_answer();
    lock_release(&g_store_lock);
    return store_result(code);
}

u32 j_folder(void*, const char* path, u32 create) {
    s32 q = queue_of(path);
    if (q < 0) return obex::STORE_FAILED;
    lock_acquire(&g_store_lock);
    u16 code = request(q, 0x50007, path, nullptr, nullptr, create);
    drop_answer();
    lock_release(&g_store_lock);
    return store_result(code);
}

SearchSlot* slot_of(u32 id) {
    for (SearchSlot& s : g_searches)
        if (s.id == id && id != FREE_SLOT) return &s;
    return nullptr;
}

u32 j_first(void*, const char* path, u32* search, obex::StoreInfo* out) {
    s32 q = queue_of(path);
    if (q < 0) return obex::STORE_FAILED;
    lock_acquire(&g_store_lock);
    SearchSlot* slot = nullptr;
    for (SearchSlot& s : g_searches)
        if (s.id == FREE_SLOT) {
            slot = &s;
            break;
        }
    if (!slot) { // every slot taken: the search fails at once
        lock_release(&g_store_lock);
        return obex::STORE_FAILED;
    }
    u32 id = g_next_search;
    g_next_search = id + 1 > 0x7FFE ? 1 : id + 1;
    slot->queue = q;
    slot->id = id;
    u16 code = request(q, 0x50008, path, nullptr, nullptr, id);
    if (code == OBEX_FS_OK) {
        copy_info(out, true);
        *search = id << 1; // the low bit is the routing store's
    } else {
        slot->id = FREE_SLOT;
    }
    drop_answer();
    lock_release(&g_store_lock);
    return store_result(code);
}

u32 j_next(void*, u32 search, obex::StoreInfo* out) {
    u32 id = search >> 1;
    lock_acquire(&g_store_lock);
    SearchSlot* slot = slot_of(id);
    u16 code =
        slot ? request(slot->queue, 0x50009, nullptr, nullptr, nullptr, id) : u16(OBEX_FS_FAILED);
    if (code == OBEX_FS_OK) copy_info(out, true);
    drop_answer();
    lock_release(&g_store_lock);
    return store_result(code);
}

u32 j_end(void*, u32 search) {
    u32 id = search >> 1;
    lock_acquire(&g_store_lock);
    SearchSlot* slot = slot_of(id);
    if (!slot) {
        lock_release(&g_store_lock);
        return obex::STORE_FAILED;
    }
    s32 q = slot->queue;
    slot->id = FREE_SLOT;
    request(q, 0x50010, nullptr, nullptr, nullptr, id); // awaited, not tested
    drop_answer();
    lock_release(&g_store_lock);
    return obex::STORE_OK;
}

// Java's store offers no removal request.
u32 j_remove(void*, const char*) {
    return obex::STORE_DENIED;
}

} // namespace

const ObexFsFileOps* obex_fs_file_ops = &kMediaFileOps;

const obex::StoreOps obex_java_store_ops = {j_open,   j_read,  j_write, j_close, j_info,
                                            j_folder, j_first, j_next,  j_end,   j_remove};

u16 obex_fs_reply_code(s32 status) {
    switch (status) {
    case -2:
        return OBEX_FS_OK;
    case -3:
        return OBEX_FS_DENIED;
    case -4:
        return OBEX_FS_NOT_FOUND;
    default:
        return OBEX_FS_FAILED;
    }
}

const char* obex_fs_reply_text(u32 code) {
    switch (code) {
    case OBEX_FS_OK:
        return "OK";
    case OBEX_FS_DENIED:
        return "DENIED";
    case OBEX_FS_NOT_FOUND:
        return "NOTFOUND";
    case OBEX_FS_FAILED:
        return "FAILED";
    default:
        return "UNKNOWN STATUS!";
    }
}

const ObexFsTable* obex_fs_init() {
    if (!g_initialised) {
        Semaphore* s = sem_create();
        g_reply.sem = is_error_ptr(s) ? nullptr : s;
        for (SearchSlot& slot : g_searches)
            slot = {-1, FREE_SLOT};
        g_table.magic = OBEX_FS_MAGIC;
        g_table.ops = obex_java_store_ops;
        g_initialised = g_reply.sem != nullptr;
    }
    return &g_table;
}

void obex_fs_reply_status(u32 code) {
    lock_acquire(&g_store_lock);
    g_reply.code = u16(code);
    if (g_reply.sem) sem_set_count(g_reply.sem, 0);
    lock_release(&g_store_lock);
}

void obex_fs_reply(s32 java_status, char* answer, u32 value, const u8* info) {
    lock_acquire(&g_store_lock);
    drop_answer();
    g_reply.answer = answer;
    g_reply.value = value;
    if (info) memcpy(g_reply.info, info, OBEX_FS_INFO);
    lock_release(&g_store_lock);
    obex_fs_reply_status(obex_fs_reply_code(java_status));
}
