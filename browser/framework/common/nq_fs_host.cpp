// The host build's file layer (the device layer's files need the kernel's flash volume): files
// kept in memory (96 at first, up to 20000 when a host tool asks; found by path through an
// index), with their side resources and the device layer's categories: enough for the host
// tests of the file streams, resources and stores, and for folders of many thousand files. A
// file's bytes and records are the host's memory, as the device's are its flash: they never
// take the suite's heap.
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "browser/framework/common/nq_fs.h"
#include "browser/framework/memory/nq_heap.h"
#include "ruda/klvn/devlayer/dev_files.h"

namespace {

// The device layer's answers: -1 a bad handle or a refused call, -5 a missing file.
enum : int32_t {
    kNqFsErrNotFound = kNqFsErrNoFile,
    kNqFsErrBadDescriptor = -1,
    kNqFsErrAccess = -1,
    kNqFsErrInvalid = -1,
    kNqFsErrTooMany = -1,
};

enum : int32_t { kFiles = 96, kMostFiles = 20000, kOpen = 16, kSides = 16 };
int32_t g_file_limit = kFiles;

struct File {
    char path[kNqFsMaxPath];
    uint8_t* data; // host memory of capacity bytes
    int32_t size;
    bool used;
    int32_t capacity;
    uint32_t attributes; // what NqFsStat reports besides the folder bit
    bool folder;         // a folder made on its own (it holds no bytes and opens as no file)
};
struct Open {
    File* file;
    int32_t offset;
    int32_t mode;
    bool used;
};

// The file records in the order they were made (a slot freed by a delete is used again); each
// record stays where it is, so open files keep pointing at theirs.
class FileTable {
  public:
    int32_t count() const { return int32_t(fSlots.size()); }
    File& operator[](int32_t i) { return *fSlots[size_t(i)]; }
    // A free record (nil when the limit's number are used).
    File* take() {
        if (int32_t(fIndex.size()) >= g_file_limit) return nullptr;
        for (; fFree < count(); fFree++)
            if (!fSlots[size_t(fFree)]->used) return fSlots[size_t(fFree)];
        fSlots.push_back(new File{});
        return fSlots.back();
    }
    void freed(File* f) {
        fIndex.erase(f->path);
        *f = File{};
        fFree = 0; // the next take looks from the start again
    }
    File* find(const char* path) const {
        auto it = fIndex.find(path);
        return it == fIndex.end() ? nullptr : it->second;
    }
    void named(File* f) { fIndex[f->path] = f; }
    void renamed(File* f, const char* to) {
        fIndex.erase(f->path);
        std::strcpy(f->path, to);
        fIndex[f->path] = f;
    }
    struct Iter {
        const FileTable* table;
        int32_t i;
        File& operator*() const { return *table->fSlots[size_t(i)]; }
        Iter& operator++() {
            i++;
            return *this;
        }
        bool operator!=(const Iter& o) const { return i != o.i; }
    };
    Iter begin() const { return Iter{this, 0}; }
    Iter end() const { return Iter{this, int32_t(fSlots.size())}; }

  private:
    std::vector<File*> fSlots;
    std::unordered_map<std::string, File*> fIndex;
    int32_t fFree = 0;
};
// Never destroyed: the records outlive every static user of the file layer.
FileTable& g_files = *new FileTable;
int32_t g_writes_left = -1; // no limit
bool g_cut;
// Changes of the tree (a file made, a write, a delete) still allowed (-1 no limit), and made.
int32_t g_changes_left = -1;
int32_t g_changes;

bool change_allowed() {
    if (g_changes_left == 0) {
        g_cut = true;
        return false;
    }
    if (g_changes_left > 0) g_changes_left--;
    g_changes++;
    return true;
}
Open g_open[kOpen];

struct Side {
    char path[kNqFsMaxPath];
    int32_t kind;
    uint8_t* data;
    int32_t length;
    bool used;
};
Side g_sides[kSides];

// The file tree begins empty each time the memory manager has started again: the side
// resources lived on the old suite heap (they went with it), the files' bytes in host memory
// (given back here).
uint32_t g_heap;
void forget_old_heap() {
    uint32_t now = NqMemoryManager_Generation();
    if (now == g_heap) return;
    g_heap = now;
    for (File& f : g_files) {
        std::free(f.data);
        if (f.used) g_files.freed(&f);
    }
    for (Open& o : g_open)
        o = Open{};
    for (Side& s : g_sides)
        s = Side{};
}

Side* find_side(const char* path, int32_t kind) {
    forget_old_heap();
    for (Side& s : g_sides)
        if (s.used && s.kind == kind && std::strcmp(s.path, path) == 0) return &s;
    return nullptr;
}

void drop_side(Side* s) {
    if (s->data) NqFree(s->data);
    *s = Side{};
}

void drop_sides(const char* path) {
    for (Side& s : g_sides)
        if (s.used && std::strcmp(s.path, path) == 0) drop_side(&s);
}

// The folder part of a file below a folder: true when `path` lies below `folder`; *child gets
// the length of the path up to the end of the next component and *deeper whether more follow.
bool below(const char* folder, const char* path, size_t* child, bool* deeper) {
    size_t n = std::strlen(folder);
    while (n && folder[n - 1] == '/') n--;
    if (std::strncmp(folder, path, n) != 0 || path[n] != '/' || !path[n + 1]) return false;
    const char* slash = std::strchr(path + n + 1, '/');
    *child = slash ? size_t(slash - path) : std::strlen(path);
    *deeper = slash != nullptr;
    return true;
}

bool is_directory(const char* path) {
    forget_old_heap();
    if (!*path || std::strcmp(path, "/") == 0 || path[0] == '#' || DevCategoryFind(path))
        return true;
    if (const File* f = g_files.find(path)) return f->folder;
    for (const File& f : g_files) {
        size_t child;
        bool deeper;
        if (f.used && below(path, f.path, &child, &deeper)) return true;
    }
    return false;
}

// A file (a folder record is none).
File* find(const char* path) {
    forget_old_heap();
    File* f = g_files.find(path);
    return f && !f->folder ? f : nullptr;
}

// Whether anything lies below a folder.
bool holds_anything(const char* path) {
    for (const File& f : g_files) {
        size_t child;
        bool deeper;
        if (f.used && below(path, f.path, &child, &deeper)) return true;
    }
    return false;
}

Open* descriptor(int32_t fd) {
    forget_old_heap();
    return fd >= 0 && fd < kOpen && g_open[fd].used ? &g_open[fd] : nullptr;
}

} // namespace

int32_t NqFsOpen(const char* path, int32_t mode, int32_t) {
    if (NqFsPathRefused(path)) return -1;
    File* f = find(path);
    // A folder made on its own is no file to open or make.
    if (!f && (mode & kNqFsCreate) && g_files.find(path)) return kNqFsErrAccess;
    if (f && (mode & 0x400)) return -4;   // exclusive creation of an existing file
    if (f && (mode & 0x200)) f->size = 0; // truncation
    if (!f) {
        if (!(mode & kNqFsCreate)) return kNqFsErrNotFound;
        if (!change_allowed()) return kNqFsErrAccess;
        f = g_files.take();
        if (!f) return kNqFsErrTooMany;
        std::strcpy(f->path, path);
        f->data = nullptr;
        f->size = 0;
        f->capacity = 0;
        f->attributes = 0x400; // readable, as the device reports a file it may read
        f->folder = false;
        f->used = true;
        g_files.named(f);
    }
    for (int32_t fd = 0; fd < kOpen; fd++) {
        if (g_open[fd].used) continue;
        g_open[fd] = Open{f, 0, mode, true};
        return fd;
    }
    return kNqFsErrTooMany;
}

int32_t NqFsClose(int32_t fd) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    o->used = false;
    return 0;
}

int32_t NqFsRead(int32_t fd, void* buffer, int32_t length) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    if ((o->mode & 3) == kNqFsWriteOnly) return kNqFsErrAccess;
    if (length < 0 || (length > 0 && !buffer)) return kNqFsErrInvalid;
    int32_t n = o->file->size - o->offset;
    if (n > length) n = length;
    if (n <= 0) return 0;
    std::memcpy(buffer, o->file->data + o->offset, static_cast<size_t>(n));
    o->offset += n;
    return n;
}

int32_t NqFsWrite(int32_t fd, const void* bytes, int32_t length) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    if ((o->mode & 3) == kNqFsReadOnly) return kNqFsErrAccess;
    if (length < 0 || (length > 0 && !bytes)) return kNqFsErrInvalid;
    if (length == 0) return 0;
    if (g_writes_left == 0) {
        g_cut = true;
        return kNqFsErrAccess;
    }
    if (g_writes_left > 0) g_writes_left--;
    if (!change_allowed()) return kNqFsErrAccess;
    File* f = o->file;
    int32_t end = o->offset + length;
    if (end < o->offset) return kNqFsErrInvalid; // past 2 GB
    if (end > f->capacity) {
        // Grown by half again at least, so that a file written in small pieces is not copied
        // at every write.
        int64_t want = int64_t(f->capacity) + f->capacity / 2;
        if (want < end) want = end;
        if (want > INT32_MAX) want = INT32_MAX;
        auto* grown = static_cast<uint8_t*>(std::realloc(f->data, static_cast<size_t>(want)));
        if (!grown) return -12;
        f->data = grown;
        f->capacity = int32_t(want);
    }
    if (end > f->size) {
        if (o->offset > f->size)
            std::memset(f->data + f->size, 0, static_cast<size_t>(o->offset - f->size));
        f->size = end;
    }
    if (length) std::memcpy(f->data + o->offset, bytes, static_cast<size_t>(length));
    o->offset = end;
    return length;
}

int32_t NqFsSeek(int32_t fd, int32_t offset, int32_t origin) {
    Open* o = descriptor(fd);
    if (!o) return kNqFsErrBadDescriptor;
    int32_t base = origin == 0 ? 0 : origin == 1 ? o->offset : origin == 2 ? o->file->size : -1;
    if (base < 0 || offset < -base) return kNqFsErrInvalid;
    o->offset = base + offset;
    return o->offset;
}

int32_t NqFsFlush(int32_t fd) {
    return descriptor(fd) ? 0 : kNqFsErrBadDescriptor;
}

void NqFsHostFailAfterWrites(int32_t writes) {
    g_writes_left = writes < 0 ? -1 : writes;
    g_cut = false;
}

void NqFsHostFailAfterChanges(int32_t changes) {
    g_changes_left = changes < 0 ? -1 : changes;
    g_changes = 0;
    g_cut = false;
}

int32_t NqFsHostChanges() {
    return g_changes;
}

int32_t NqFsHostOpenHandles() {
    int32_t n = 0;
    for (const Open& o : g_open)
        if (o.used) n++;
    return n;
}

bool NqFsHostCut() {
    return g_cut;
}

void NqFsHostDropAll() {
    forget_old_heap();
    for (Open& o : g_open)
        o = Open{};
    for (File& f : g_files) {
        std::free(f.data);
        if (f.used) g_files.freed(&f);
    }
    for (Side& s : g_sides)
        drop_side(&s);
}

int32_t NqFsDelete(const char* path) {
    File* f = !NqFsPathRefused(path) ? find(path) : nullptr;
    if (!f) return kNqFsErrNotFound;
    for (Open& o : g_open)
        if (o.used && o.file == f) return kNqFsErrAccess;
    if (!change_allowed()) return kNqFsErrAccess;
    std::free(f->data);
    g_files.freed(f);
    drop_sides(path);
    return 0;
}

int32_t NqFsRemove(const char* path) {
    return NqFsDelete(path);
}

int32_t NqFsMakeFolder(const char* path) {
    if (NqFsPathRefused(path) || !*path || path[0] != '/' || !path[1]) return kNqFsErrAny;
    forget_old_heap();
    if (find(path) || is_directory(path)) return kNqFsErrExists;
    const char* slash = std::strrchr(path, '/');
    if (!slash[1]) return kNqFsErrAny;
    std::string parent(path, size_t(slash - path));
    if (!is_directory(parent.empty() ? "/" : parent.c_str())) return kNqFsErrAny;
    if (!change_allowed()) return kNqFsErrAccess;
    File* f = g_files.take();
    if (!f) return kNqFsErrTooMany;
    *f = File{};
    std::strcpy(f->path, path);
    f->attributes = 0x400;
    f->folder = true;
    f->used = true;
    g_files.named(f);
    return 0;
}

int32_t NqFsRemoveFolder(const char* path) {
    if (NqFsPathRefused(path) || !*path) return kNqFsErrAny;
    forget_old_heap();
    if (find(path)) return kNqFsErrAny;
    if (!is_directory(path)) return kNqFsErrNoFile;
    if (holds_anything(path)) return kNqFsErrAny;
    File* f = g_files.find(path);
    if (!f) return 0; // a folder only through files that are gone: nothing is left of it
    if (!change_allowed()) return kNqFsErrAccess;
    g_files.freed(f);
    return 0;
}

int32_t NqFsStat(const char* path, NqFsStatus* status) {
    if (NqFsPathRefused(path)) return kNqFsErrAny;
    NqFsStatus st{};
    if (const File* f = find(path)) {
        st.size = f->size;
        st.attributes = f->attributes;
    } else if (is_directory(path)) {
        st.size = 4096;
        st.attributes = kNqFsAttrDir;
        st.state = path[0] == '#' || !*path ? 2 : 0;
    } else {
        return kNqFsErrNoFile;
    }
    if (status) *status = st;
    return kNqFsErrOk;
}

int32_t NqFsCopy(const char* source, const char* target) {
    if (int32_t e = NqFsCheckPathPair(source, target)) return e;
    if (!find(source)) return is_directory(source) ? kNqFsErrAny : kNqFsErrNoFile;
    if (find(target)) return kNqFsErrExists;
    if (is_directory(target)) return kNqFsErrAny;
    int32_t from = NqFsOpen(source, 0);
    int32_t to = from >= 0 ? NqFsOpen(target, 1282) : -1;
    int32_t r = from >= 0 && to >= 0 ? 0 : kNqFsErrAny;
    uint8_t chunk[512];
    while (r == 0) {
        int32_t n = NqFsRead(from, chunk, sizeof chunk);
        if (n <= 0) break;
        if (NqFsWrite(to, chunk, n) != n) r = kNqFsErrAny;
    }
    if (from >= 0) NqFsClose(from);
    if (to >= 0) NqFsClose(to);
    if (r != 0 && to >= 0) NqFsDelete(target);
    return r;
}

int32_t NqFsRename(const char* source, const char* target) {
    if (int32_t e = NqFsCheckPathPair(source, target)) return e;
    File* f = find(source);
    if (!f) return kNqFsErrNoFile;
    if (find(target) || is_directory(target)) return kNqFsErrExists;
    g_files.renamed(f, target);
    for (Side& s : g_sides)
        if (s.used && std::strcmp(s.path, source) == 0) std::strcpy(s.path, target);
    return 0;
}

int32_t NqFsSetResource(const char* path, int32_t kind, const void* data, int32_t length) {
    if (NqFsPathRefused(path) || kind == kNqFsResourceDisplayName) return kNqFsErrAny;
    if (kind != kNqFsResourceIcon && kind != kNqFsResourceDescription) return kNqFsErrAny;
    if (!find(path)) return kNqFsErrNoFile;
    Side* s = find_side(path, kind);
    if (s) drop_side(s);
    if (length <= 0) return 0;
    if (!data) return kNqFsErrAny;
    for (Side& slot : g_sides) {
        if (slot.used) continue;
        slot.data = static_cast<uint8_t*>(NqMallocEx(length, 0));
        if (!slot.data) return -12;
        std::memcpy(slot.data, data, size_t(length));
        std::strcpy(slot.path, path);
        slot.kind = kind;
        slot.length = length;
        slot.used = true;
        return 0;
    }
    return kNqFsErrAny;
}

int32_t NqFsGetResource(const char* path, int32_t kind, void* buffer, int32_t* length) {
    if (NqFsPathRefused(path) || !length) return kNqFsErrAny;
    if (!find(path)) return kNqFsErrNoFile;
    const Side* s = find_side(path, kind);
    if (!s) {
        *length = 0;
        return kNqFsErrAny;
    }
    if (!buffer) return s->length;
    if (*length < s->length) {
        *length = s->length;
        return kNqFsErrAny;
    }
    std::memcpy(buffer, s->data, size_t(s->length));
    *length = s->length;
    return s->length;
}

// Listings: the visible categories (no folder) or the direct entries of one folder.
struct NqFsListing {
    char folder[kNqFsMaxPath];
    bool categories;
    int32_t position;
};

NqFsListing* NqFsListCategories() {
    auto* l = static_cast<NqFsListing*>(NqMallocEx(sizeof(NqFsListing), 0));
    if (l) *l = NqFsListing{{}, true, 0};
    return l;
}

NqFsListing* NqFsListFolder(const char* folder) {
    if (NqFsPathRefused(folder) || !*folder || folder[0] == '#' || !is_directory(folder))
        return nullptr;
    auto* l = static_cast<NqFsListing*>(NqMallocEx(sizeof(NqFsListing), 0));
    if (!l) return nullptr;
    *l = NqFsListing{{}, false, 0};
    std::strcpy(l->folder, folder);
    return l;
}

bool NqFsListNext(NqFsListing* l, char path[kNqFsMaxPath], bool* directory) {
    forget_old_heap();
    if (!l || !path) return false;
    if (l->categories) {
        const DevCategory* c = DevCategoryVisible(l->position);
        if (!c) return false;
        l->position++;
        std::strcpy(path, c->path);
        if (directory) *directory = true;
        return true;
    }
    for (; l->position < g_files.count(); l->position++) {
        const File& f = g_files[l->position];
        size_t child;
        bool deeper;
        if (!f.used || !below(l->folder, f.path, &child, &deeper)) continue;
        bool folder = deeper || f.folder;
        bool seen = false; // a folder already given by an earlier file or folder record
        for (int32_t i = 0; folder && i < l->position && !seen; i++) {
            size_t other;
            bool more;
            const File& e = g_files[i];
            seen = e.used && below(l->folder, e.path, &other, &more) && (more || e.folder) &&
                   other == child && std::strncmp(e.path, f.path, child) == 0;
        }
        if (seen) continue;
        std::memcpy(path, f.path, child);
        path[child] = '\0';
        if (directory) *directory = folder;
        l->position++;
        return true;
    }
    return false;
}

void NqFsListRewind(NqFsListing* l) {
    if (l) l->position = 0;
}

void NqFsListClose(NqFsListing* l) {
    if (l) NqFree(l);
}


// The device layer's quota query over the host's free-space figure, with the device's checks.
namespace {
int64_t g_free_space = 1 << 20;
} // namespace

bool NqFsHostSetAttributes(const char* path, uint32_t attributes) {
    File* f = path ? find(path) : nullptr;
    if (!f) return false;
    f->attributes = attributes & ~uint32_t(kNqFsAttrDir);
    return true;
}

void NqFsHostSetFileLimit(int32_t files) {
    g_file_limit = files < 0 ? 0 : files > kMostFiles ? kMostFiles : files;
}

void NqFsHostSetFreeSpace(int64_t bytes) {
    g_free_space = bytes;
}

int64_t NqFsFreeSpace() {
    return g_free_space < 0 ? -1 : g_free_space;
}

bool DevQuotaGetFreeSpace(const char* path, const char* quotaType, uint32_t* out) {
    if (out) *out = 1;
    if (!path || !*path) return false;
    if (quotaType && std::strcmp(quotaType, "bookmarktype") != 0 &&
        std::strcmp(quotaType, "snapshottype") != 0 &&
        std::strcmp(quotaType, "browserdatacachetype") != 0)
        return false;
    if (g_free_space < 0) return false;
    if (out) *out = g_free_space > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(g_free_space);
    return true;
}
