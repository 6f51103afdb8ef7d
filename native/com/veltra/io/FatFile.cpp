// The FAT file-object natives of com.veltra.io.FatFile (slot 0 the cached directory entry,
// slot 1 the FatVolume object, slot 2 the path from the volume's root): the queries and changes
// of java.io.File over the storage layer's FAT entries.
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/io/fat_common.h"

using filenat::Path;
using filenat::slots;

namespace fatnat {

FatEntry* root_or_raise(u32 volume_object) {
    FatVolume* v = volume_of(volume_object);
    FatEntry* root = fat_volume_root(v);
    if (!is_error_ptr(root)) return root;
    if (hard_drive_class(ptr_word(root)))
        vm_throwIOException("Hard drive missing");
    else
        vm_throwOutOfMemoryError();
    return nullptr;
}

FatEntry* resolve(u32 file) {
    u32* s = slots(file);
    if (s[0]) {
        auto* cached = word_ptr<FatEntry>(s[0]);
        if (!fat_entry_removed(cached)) return cached;
        fat_entry_put(cached);
        s[0] = 0;
    }
    Path p;
    filenat::path_of(s[2], &p);
    if (p.count >= kPathLimit || !filenat::path_plain(p)) return nullptr;
    FatEntry* root = root_or_raise(s[1]);
    if (!root) return nullptr;
    if (p.count == 0) {
        s[0] = ptr_word(root);
        return root;
    }
    FatEntry* e = fat_lookup(root, p.chars, p.count);
    fat_entry_put(root);
    if (is_error_ptr(e)) return nullptr;
    if (fat_entry_removed(e)) {
        fat_entry_put(e);
        return nullptr;
    }
    s[0] = ptr_word(e);
    return e;
}

void forget(u32 file) {
    u32* s = slots(file);
    if (s[0]) fat_entry_put(word_ptr<FatEntry>(s[0]));
    s[0] = 0;
}

FatEntry* parent_entry(FatEntry* root, const Path& path, Path* last) {
    Path parent;
    filenat::path_split(path, &parent, last);
    FatEntry* d = fat_lookup(root, parent.chars, parent.count);
    if (!is_error_ptr(d) && fat_entry_removed(d)) {
        fat_entry_put(d);
        return word_ptr<FatEntry>(kFatNotFound);
    }
    return d;
}

void raise_mapped(ErrorCode c) {
    if ((c & 0xFFF00000u) == 0x80700000u)
        filenat::raise("java/io/IOException", "%R", c);
    else if ((c & 0xFFF00000u) == 0x80800000u)
        vm_throwInterruptedIOException(nullptr);
    else if (hard_drive_class(c))
        vm_throwIOException("hard drive missing");
    else
        vm_throwIOException(nullptr);
}

} // namespace fatnat

namespace {

using namespace fatnat;

bool is_directory(const FatEntry* e) {
    return fat_entry_attributes(e) & kFatAttrDirectory;
}

// The directory's entries without . and .. and removed ones (each holding a reference), or
// false: null answer (OutOfMemoryError raised when the heap had no room).
bool gather(FatEntry* directory, filenat::PtrList* list) {
    FatFile* d = fat_opendir(directory, 1);
    if (is_error_ptr(d)) return false;
    bool ok = true;
    for (;;) {
        FatEntry* e = fat_readdir(d);
        if (!e) break;
        if (is_error_ptr(e)) {
            ok = false;
            break;
        }
        if (fat_entry_removed(e) || fat_entry_is_dot(e)) {
            fat_entry_put(e);
            continue;
        }
        if (!list->push(e)) {
            fat_entry_put(e);
            vm_throwOutOfMemoryError();
            ok = false;
            break;
        }
    }
    fat_closedir(d);
    if (!ok) {
        for (u32 i = 0; i < list->count; i++)
            fat_entry_put(static_cast<FatEntry*>(list->items[i]));
        list->free();
    }
    return ok;
}

void put_from(filenat::PtrList* list, u32 from) {
    for (u32 i = from; i < list->count; i++)
        fat_entry_put(static_cast<FatEntry*>(list->items[i]));
    list->free();
}

// The Java attribute word of an entry.
u32 java_attributes(const FatEntry* e) {
    u8 a = fat_entry_attributes(e);
    return (a & kFatAttrReadOnly ? 2 : 6) | (a & kFatAttrHidden ? 8 : 0);
}

// Writes attributes; answers as the natives do.
bool write_attributes(FatEntry* e, u8 attributes) {
    return fat_set_attr(e, attributes) == 0;
}

} // namespace

NATIVE_METHOD("com/veltra/io/FatFile", "list", "()[Ljava/lang/String;", fatfile_list) {
    FatEntry* e = resolve(p[0]);
    if (!e || !is_directory(e)) return native_returnObject(p, nullptr);
    filenat::PtrList list;
    if (!gather(e, &list)) return native_returnObject(p, nullptr);
    ObjHandle* names = filenat::new_string_array(list.count);
    for (u32 i = 0; names && i < list.count; i++) {
        u32 n;
        const u16* name = fat_entry_name(static_cast<FatEntry*>(list.items[i]), &n);
        ObjHandle* s = vm_newStringFromChars(name, n);
        if (!s) {
            names = nullptr;
            break;
        }
        native_fields(names)[i] = ptr_word(s);
    }
    put_from(&list, 0);
    return native_returnObject(p, names);
}

NATIVE_METHOD("com/veltra/io/FatFile", "listFiles", "()[Lcom/veltra/io/File;", fatfile_listFiles) {
    FatEntry* e = resolve(p[0]);
    if (!e || !is_directory(e)) return native_returnObject(p, nullptr);
    filenat::PtrList list;
    if (!gather(e, &list)) return native_returnObject(p, nullptr);
    ObjHandle* self = native_object(p[0]);
    ObjHandle* clazz = getClass(self);
    Path parent;
    filenat::path_of(slots(p[0])[2], &parent);
    // Children whose path would not fit the 260-character buffer are left out.
    u16 buffer[kPathLimit];
    u32 kept = 0;
    for (u32 i = 0; i < list.count; i++) {
        u32 n, count;
        const u16* name = fat_entry_name(static_cast<FatEntry*>(list.items[i]), &n);
        if (filenat::child_path(parent, name, n, buffer, kPathLimit - 1, &count))
            list.items[kept++] = list.items[i];
        else
            fat_entry_put(static_cast<FatEntry*>(list.items[i]));
    }
    list.count = kept;
    ObjHandle* files = filenat::new_object_array(clazz, kept);
    u32 i = 0;
    for (; files && i < kept; i++) {
        auto* child = static_cast<FatEntry*>(list.items[i]);
        u32 n, count;
        const u16* name = fat_entry_name(child, &n);
        filenat::child_path(parent, name, n, buffer, kPathLimit - 1, &count);
        ObjHandle* path = vm_newStringFromChars(buffer, count);
        ObjHandle* object = path ? gc_newObject(clazz) : nullptr;
        if (!object) {
            files = nullptr;
            break;
        }
        u32* cs = native_fields(object);
        cs[0] = ptr_word(child);
        cs[1] = slots(p[0])[1];
        cs[2] = ptr_word(path);
        native_fields(files)[i] = ptr_word(object);
    }
    put_from(&list, i);
    return native_returnObject(p, files);
}

NATIVE_METHOD("com/veltra/io/FatFile", "exists", "()Z", fatfile_exists) {
    return native_return(p, resolve(p[0]) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "isFile", "()Z", fatfile_isFile) {
    FatEntry* e = resolve(p[0]);
    return native_return(p, e && !is_directory(e) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "isDirectory", "()Z", fatfile_isDirectory) {
    FatEntry* e = resolve(p[0]);
    return native_return(p, e && is_directory(e) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "canRead", "()Z", fatfile_canRead) {
    return native_return(p, resolve(p[0]) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "canWrite", "()Z", fatfile_canWrite) {
    FatEntry* e = resolve(p[0]);
    if (!e) return native_return(p, 0);
    u32 ro = fat_medium_read_only(e);
    if (is_error(ro)) {
        filenat::raise("java/io/IOException", "(%R)", ro);
        return native_return(p, 0);
    }
    return native_return(p, !ro && !(fat_entry_attributes(e) & kFatAttrReadOnly) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "isHidden", "()Z", fatfile_isHidden) {
    FatEntry* e = resolve(p[0]);
    return native_return(p, e && (fat_entry_attributes(e) & kFatAttrHidden) ? 1 : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "length", "()J", fatfile_length) {
    FatEntry* e = resolve(p[0]);
    return native_returnLong(p, e ? s64(fat_entry_size(e)) : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "lastModified", "()J", fatfile_lastModified) {
    FatEntry* e = resolve(p[0]);
    if (!e) return native_returnLong(p, 0);
    u32 seconds = fat_time_decode(fat_entry_write_date(e), fat_entry_write_time(e));
    return native_returnLong(p, s64(seconds) * 1000);
}

// The time is written to the entry on the medium, not only to the cached record.
NATIVE_METHOD("com/veltra/io/FatFile", "setLastModified", "(J)Z", fatfile_setLastModified) {
    s64 ms = native_long(p + 1);
    FatEntry* e = resolve(p[0]);
    if (!e) return native_return(p, 0);
    s64 seconds = ms / 1000;
    u16 date, time;
    fat_time_encode(seconds < 0 ? 0 : seconds > 0xFFFFFFFF ? 0xFFFFFFFFu : u32(seconds), &date,
                    &time);
    return native_return(p, fat_set_write_time(e, date, time) == 0 ? 1 : 0);
}

NATIVE_METHOD("com/veltra/io/FatFile", "setReadOnly", "()Z", fatfile_setReadOnly) {
    FatEntry* e = resolve(p[0]);
    if (!e) return native_return(p, 0);
    return native_return(p, write_attributes(e, fat_entry_attributes(e) | kFatAttrReadOnly));
}

NATIVE_METHOD("com/veltra/io/FatFile", "renameTo", "(Lcom/veltra/io/File;)Z", fatfile_renameTo) {
    u32 self = p[0], to = p[1];
    if (!to) {
        vm_throwNullPointerException("file");
        return native_return(p, 0);
    }
    if (!vm_isInstanceOf(native_object(to), getClass(native_object(self))))
        return native_return(p, 0);
    // An existing destination refuses the rename, unless it is the receiver's own entry: names
    // match in any case, so that is a new case of the same name.
    FatEntry* existing = resolve(to);
    if (vm_exceptionPending()) return native_return(p, 0);
    FatEntry* e = resolve(self);
    if (existing && existing != e) return native_return(p, 0);
    if (existing) forget(to);
    Path dest;
    filenat::path_of(slots(to)[2], &dest);
    if (!e || dest.count >= kPathLimit || dest.count == 0 || !filenat::path_plain(dest))
        return native_return(p, 0);
    FatEntry* root = root_or_raise(slots(self)[1]);
    if (!root) return native_return(p, 0);
    Path last;
    FatEntry* d = parent_entry(root, dest, &last);
    fat_entry_put(root);
    if (is_error_ptr(d)) return native_return(p, 0);
    FatEntry* moved = fat_move(d, last.chars, last.count, e);
    fat_entry_put(d);
    if (is_error_ptr(moved)) {
        slots(to)[0] = 0;
        return native_return(p, 0);
    }
    // The entry itself moved (fat_move answers the same object): the receiver's reference goes
    // to the destination.
    slots(to)[0] = ptr_word(moved);
    slots(to)[1] = slots(self)[1];
    slots(self)[0] = 0;
    return native_return(p, 1);
}

namespace {

// Create new file and make directory: the new entry cached in slot 0, or false; raise says
// whether failures raise IOException.
bool make(u32 self, bool directory) {
    Path path;
    filenat::path_of(slots(self)[2], &path);
    if (resolve(self) || vm_exceptionPending() || path.count >= kPathLimit || path.count == 0 ||
        !filenat::path_plain(path))
        return false;
    FatEntry* root = root_or_raise(slots(self)[1]);
    if (!root) return false;
    Path last;
    FatEntry* d = parent_entry(root, path, &last);
    fat_entry_put(root);
    if (is_error_ptr(d)) {
        if (!directory) filenat::raise("java/io/IOException", "(%R)", ptr_word(d));
        return false;
    }
    FatEntry* made = directory ? fat_mkdir(d, last.chars, last.count)
                               : fat_create(d, last.chars, last.count);
    fat_entry_put(d);
    if (is_error_ptr(made)) {
        slots(self)[0] = 0;
        if (!directory) filenat::raise("java/io/IOException", "(%R)", ptr_word(made));
        return false;
    }
    slots(self)[0] = ptr_word(made);
    return true;
}

} // namespace

NATIVE_METHOD("com/veltra/io/FatFile", "createNewFile", "()Z", fatfile_createNewFile) {
    return native_return(p, make(p[0], false));
}

NATIVE_METHOD("com/veltra/io/FatFile", "mkdir", "()Z", fatfile_mkdir) {
    return native_return(p, make(p[0], true));
}

NATIVE_METHOD("com/veltra/io/FatFile", "delete", "()Z", fatfile_delete) {
    FatEntry* e = resolve(p[0]);
    if (!e || fat_remove(e) != 0) return native_return(p, 0);
    forget(p[0]);
    return native_return(p, 1);
}

NATIVE_METHOD("com/veltra/io/FatFile", "getAttributes", "()I", fatfile_getAttributes) {
    FatEntry* e = resolve(p[0]);
    return native_return(p, e ? java_attributes(e) : 0);
}

// Grant: 4 clears read-only, 8 sets hidden, 2 changes nothing; any other bit is refused and
// nothing is written.
NATIVE_METHOD("com/veltra/io/FatFile", "grantAttributes", "(I)Z", fatfile_grantAttributes) {
    u32 bits = p[1];
    if (bits & ~u32(filenat::kAttrReadable | filenat::kAttrWritable | filenat::kAttrHidden)) {
        vm_throwIOException("invalid attribute");
        return native_return(p, 0);
    }
    FatEntry* e = resolve(p[0]);
    if (!e) return native_return(p, 0);
    u8 a = fat_entry_attributes(e);
    if (bits & filenat::kAttrWritable) a = u8(a & ~kFatAttrReadOnly);
    if (bits & filenat::kAttrHidden) a |= kFatAttrHidden;
    return native_return(p, write_attributes(e, a));
}

// Revoke: 4 sets read-only, 8 clears hidden; 2 (a FAT file is always readable) is refused and
// nothing is written.
NATIVE_METHOD("com/veltra/io/FatFile", "revokeAttributes", "(I)Z", fatfile_revokeAttributes) {
    u32 bits = p[1];
    if (bits & filenat::kAttrReadable) {
        vm_throwIOException("invalid attribute");
        return native_return(p, 0);
    }
    FatEntry* e = resolve(p[0]);
    if (!e) return native_return(p, 0);
    u8 a = fat_entry_attributes(e);
    if (bits & filenat::kAttrWritable) a |= kFatAttrReadOnly;
    if (bits & filenat::kAttrHidden) a = u8(a & ~kFatAttrHidden);
    return native_return(p, write_attributes(e, a));
}

NATIVE_METHOD("com/veltra/io/FatFile", "release", "()V", fatfile_release) {
    forget(p[0]);
    return p;
}
