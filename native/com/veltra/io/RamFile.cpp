// The RAM file-system natives of file objects and of the volume (com.veltra.io.RamFile: slot 0
// the cached node, slot 1 the RamVolume object, slot 2 the path; com.veltra.io.RamVolume:
// slot 0 the root node): the queries and changes of java.io.File over the RAM nodes, and the
// start native that recovers the volume after a reset and empties "tmp".
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/io/file_natives.h"
#include "ruda/port/new_ramfs/ramfs.h"

using filenat::Path;
using filenat::slots;

namespace {

// The file object's node (looked up from the root and cached when needed), or null.
RamfsNode* resolve(u32 file) {
    u32* s = slots(file);
    if (s[0]) {
        auto* cached = word_ptr<RamfsNode>(s[0]);
        if (!cached->deleted) return cached;
        ramfs_unref(cached);
        s[0] = 0;
    }
    Path p;
    filenat::path_of(s[2], &p);
    auto* root = s[1] ? word_ptr<RamfsNode>(slots(s[1])[0]) : nullptr;
    if (!root || !filenat::path_plain(p)) return nullptr;
    RamfsNode* n = ramfs_lookup(root, p.chars, p.count);
    if (is_error_ptr(n) || !n) return nullptr;
    if (n->deleted) {
        ramfs_unref(n);
        return nullptr;
    }
    s[0] = ptr_word(n);
    return n;
}

void forget(u32 file) {
    u32* s = slots(file);
    if (s[0]) ramfs_unref(word_ptr<RamfsNode>(s[0]));
    s[0] = 0;
}

bool is_directory(const RamfsNode* n) {
    return ramfs_node_flags(n) & kRamfsDirectory;
}

// The live children of a directory, each referenced, gathered under its reader lock; false
// when the lock could not be had or the heap had no room.
bool children(RamfsNode* dir, filenat::PtrList* list) {
    if (rw_read_lock(&dir->lock) != 0) return false;
    bool ok = true;
    for (RamfsNode* c = dir->child; c && ok; c = c->sibling) {
        if (c->deleted) continue;
        ok = list->push(c);
        if (ok) ramfs_ref(c);
    }
    rw_read_unlock(&dir->lock);
    if (!ok) {
        for (u32 i = 0; i < list->count; i++)
            ramfs_unref(static_cast<RamfsNode*>(list->items[i]));
        list->free();
    }
    return ok;
}

void unref_all(filenat::PtrList* list) {
    for (u32 i = 0; i < list->count; i++)
        ramfs_unref(static_cast<RamfsNode*>(list->items[i]));
    list->free();
}

// A child's own name: its full name after the parent's and the "/".
const u16* own_name(const RamfsNode* parent, const RamfsNode* child, u32* length) {
    u32 parent_length, n;
    ramfs_node_name(parent, &parent_length);
    const u16* full = ramfs_node_name(child, &n);
    u32 skip = parent_length ? parent_length + 1 : 0;
    if (skip > n) skip = n;
    *length = n - skip;
    return full + skip;
}

u32 java_attributes(const RamfsNode* n) {
    u16 f = ramfs_node_flags(n);
    return (f & kRamfsReadable ? 2 : 0) | (f & kRamfsWritable ? 4 : 0) | (f & kRamfsHidden ? 8 : 0);
}

u16 node_bits(u32 java) {
    return u16((java & 2 ? kRamfsReadable : 0) | (java & 4 ? kRamfsWritable : 0) |
               (java & 8 ? kRamfsHidden : 0));
}

} // namespace

NATIVE_METHOD("com/veltra/io/RamVolume", "start", "()V", ramvolume_start) {
    RamfsNode* root = ramfs_root();
    if (!root) root = ramfs_recover();
    if (is_error_ptr(root) || !root) {
        filenat::raise("java/io/IOException", "%R", root ? ptr_word(root) : kRamfsNoNode);
        return p;
    }
    slots(p[0])[0] = ptr_word(root);
    static const u16 kTmp[] = {'t', 'm', 'p'};
    RamfsNode* tmp = ramfs_lookup(root, kTmp, 3);
    if (is_error_ptr(tmp) || !tmp) return p;
    if (is_directory(tmp)) ramfs_empty_tree(tmp);
    ramfs_unref(tmp);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamVolume", "usedBytes", "()J", ramvolume_usedBytes) {
    return native_returnLong(p, s64(ramfs_pages_in_use()) * kRamfsPageSize);
}
NATIVE_METHOD("com/veltra/io/RamVolume", "freeBytes", "()J", ramvolume_freeBytes) {
    return native_returnLong(p, s64(ramfs_free_bytes()));
}
NATIVE_METHOD("com/veltra/io/RamVolume", "totalBytes", "()J", ramvolume_totalBytes) {
    return native_returnLong(p, s64(ramfs_pages_in_use()) * kRamfsPageSize + ramfs_free_bytes());
}

NATIVE_METHOD("com/veltra/io/RamFile", "list", "()[Ljava/lang/String;", ramfile_list) {
    RamfsNode* d = resolve(p[0]);
    filenat::PtrList list;
    if (!d || !is_directory(d) || !children(d, &list)) return native_returnObject(p, nullptr);
    ObjHandle* names = filenat::new_string_array(list.count);
    for (u32 i = 0; names && i < list.count; i++) {
        u32 n;
        const u16* name = own_name(d, static_cast<RamfsNode*>(list.items[i]), &n);
        ObjHandle* s = vm_newStringFromChars(name, n);
        if (!s) names = nullptr;
        else native_fields(names)[i] = ptr_word(s);
    }
    unref_all(&list);
    return native_returnObject(p, names);
}

NATIVE_METHOD("com/veltra/io/RamFile", "listFiles", "()[Lcom/veltra/io/File;", ramfile_listFiles) {
    RamfsNode* d = resolve(p[0]);
    filenat::PtrList list;
    if (!d || !is_directory(d) || !children(d, &list)) return native_returnObject(p, nullptr);
    ObjHandle* clazz = getClass(native_object(p[0]));
    ObjHandle* files = filenat::new_object_array(clazz, list.count);
    u32 i = 0;
    for (; files && i < list.count; i++) {
        auto* c = static_cast<RamfsNode*>(list.items[i]);
        u32 n;
        const u16* full = ramfs_node_name(c, &n);
        ObjHandle* path = vm_newStringFromChars(full, n);
        ObjHandle* object = path ? gc_newObject(clazz) : nullptr;
        if (!object) {
            files = nullptr;
            break;
        }
        u32* cs = native_fields(object);
        cs[0] = ptr_word(c); // the child keeps the list's reference
        cs[1] = slots(p[0])[1];
        cs[2] = ptr_word(path);
        native_fields(files)[i] = ptr_word(object);
    }
    for (; i < list.count; i++)
        ramfs_unref(static_cast<RamfsNode*>(list.items[i]));
    list.free();
    return native_returnObject(p, files);
}

NATIVE_METHOD("com/veltra/io/RamFile", "exists", "()Z", ramfile_exists) {
    return native_return(p, resolve(p[0]) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "isFile", "()Z", ramfile_isFile) {
    RamfsNode* n = resolve(p[0]);
    return native_return(p, n && !is_directory(n) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "isDirectory", "()Z", ramfile_isDirectory) {
    RamfsNode* n = resolve(p[0]);
    return native_return(p, n && is_directory(n) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "canRead", "()Z", ramfile_canRead) {
    RamfsNode* n = resolve(p[0]);
    return native_return(p, n && (ramfs_node_flags(n) & kRamfsReadable) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "canWrite", "()Z", ramfile_canWrite) {
    RamfsNode* n = resolve(p[0]);
    return native_return(p, n && (ramfs_node_flags(n) & kRamfsWritable) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "isHidden", "()Z", ramfile_isHidden) {
    RamfsNode* n = resolve(p[0]);
    return native_return(p, n && (ramfs_node_flags(n) & kRamfsHidden) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "length", "()J", ramfile_length) {
    RamfsNode* n = resolve(p[0]);
    return native_returnLong(p, n && !is_directory(n) ? s64(ramfs_node_size(n)) : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "lastModified", "()J", ramfile_lastModified) {
    RamfsNode* n = resolve(p[0]);
    return native_returnLong(p, n ? s64(ramfs_get_mtime(n)) * 1000 : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "setLastModified", "(J)Z", ramfile_setLastModified) {
    s64 seconds = native_long(p + 1) / 1000;
    RamfsNode* n = resolve(p[0]);
    if (!n || seconds < 0 || seconds > 0xFFFFFFFF) return native_return(p, 0);
    ramfs_set_mtime(n, u32(seconds));
    return native_return(p, 1);
}
NATIVE_METHOD("com/veltra/io/RamFile", "setReadOnly", "()Z", ramfile_setReadOnly) {
    RamfsNode* n = resolve(p[0]);
    if (!n) return native_return(p, 0);
    ramfs_clear_flags(n, kRamfsWritable);
    return native_return(p, 1);
}
NATIVE_METHOD("com/veltra/io/RamFile", "renameTo", "(Lcom/veltra/io/File;)Z", ramfile_renameTo) {
    u32 self = p[0], to = p[1];
    if (!to) {
        vm_throwNullPointerException("file");
        return native_return(p, 0);
    }
    if (!vm_isInstanceOf(native_object(to), getClass(native_object(self))) || resolve(to))
        return native_return(p, 0);
    RamfsNode* n = resolve(self);
    Path dest;
    filenat::path_of(slots(to)[2], &dest);
    if (!n || dest.count == 0 || !filenat::path_plain(dest)) return native_return(p, 0);
    RamfsNode* moved = ramfs_rename(n, dest.chars, dest.count);
    if (is_error_ptr(moved) || !moved) return native_return(p, 0);
    // The node itself moved: the receiver's reference goes to the destination.
    slots(to)[0] = ptr_word(moved);
    slots(self)[0] = 0;
    return native_return(p, 1);
}
NATIVE_METHOD("com/veltra/io/RamFile", "createNewFile", "()Z", ramfile_createNewFile) {
    Path path;
    filenat::path_of(slots(p[0])[2], &path);
    if (resolve(p[0]) || path.count == 0 || !filenat::path_plain(path)) return native_return(p, 0);
    RamfsNode* n = ramfs_create(path.chars, path.count);
    if (is_error_ptr(n) || !n) return native_return(p, 0);
    slots(p[0])[0] = ptr_word(n);
    return native_return(p, 1);
}
NATIVE_METHOD("com/veltra/io/RamFile", "delete", "()Z", ramfile_delete) {
    Path path;
    filenat::path_of(slots(p[0])[2], &path);
    if (path.count == 0 || !filenat::path_plain(path)) return native_return(p, 0);
    if (ramfs_delete(path.chars, path.count) != 1) return native_return(p, 0);
    forget(p[0]);
    return native_return(p, 1);
}
NATIVE_METHOD("com/veltra/io/RamFile", "mkdir", "()Z", ramfile_mkdir) {
    Path path;
    filenat::path_of(slots(p[0])[2], &path);
    if (resolve(p[0]) || path.count == 0 || !filenat::path_plain(path)) return native_return(p, 0);
    RamfsNode* n = ramfs_mkdir(path.chars, path.count);
    if (is_error_ptr(n) || !n) return native_return(p, 0);
    slots(p[0])[0] = ptr_word(n);
    return native_return(p, 1);
}
NATIVE_METHOD("com/veltra/io/RamFile", "getAttributes", "()I", ramfile_getAttributes) {
    RamfsNode* n = resolve(p[0]);
    return native_return(p, n ? java_attributes(n) : 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "grantAttributes", "(I)Z", ramfile_grantAttributes) {
    RamfsNode* n = resolve(p[0]);
    if (n) ramfs_set_flags(n, node_bits(p[1]));
    return native_return(p, 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "revokeAttributes", "(I)Z", ramfile_revokeAttributes) {
    RamfsNode* n = resolve(p[0]);
    if (n) ramfs_clear_flags(n, node_bits(p[1]));
    return native_return(p, 0);
}
NATIVE_METHOD("com/veltra/io/RamFile", "release", "()V", ramfile_release) {
    forget(p[0]);
    return p;
}
