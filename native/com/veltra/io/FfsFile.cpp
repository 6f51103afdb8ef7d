// The flash file-object natives of com.veltra.io.FfsFile (slot 0 the flash volume number,
// slot 1 the FfsVolume object, slot 2 the path from the volume's root): every call hands the
// counted path to the flash file system, which keeps no cached entry.
#include "jvm/runtime/exec/typetest.h"
#include "jvm/runtime/gc.h"
#include "jvm/runtime/util/classof.h"
#include "jvm/runtime/util/javastring.h"
#include "native/com/veltra/io/file_natives.h"
#include "ruda/fs/ffs/ffs.h"

using filenat::Path;
using filenat::slots;

namespace {

constexpr u32 kNameUnits = 512;

// The volume and the path of a file object; false for a path with dot or empty components.
bool target(u32 file, u32* volume, Path* path) {
    u32* s = slots(file);
    *volume = s[0];
    filenat::path_of(s[2], path);
    return filenat::path_plain(*path);
}

// ffs_exists_w: 0 absent, 1 file, 2 directory.
u32 type_of(u32 file) {
    u32 v;
    Path path;
    return target(file, &v, &path) ? ffs_exists_w(v, path.chars, path.count) : 0;
}

// The Java attribute word (the flash file system stores the two rights inverted), or false.
bool java_attributes(u32 file, u32* word) {
    u32 v, attr;
    Path path;
    if (!target(file, &v, &path) || ffs_getattr_w(v, path.chars, path.count, &attr)) return false;
    *word = attr ^ 6;
    return true;
}

bool change_attributes(u32 file, u32 mask, u32 value) {
    u32 v;
    Path path;
    return target(file, &v, &path) && ffs_setattr_w(v, path.chars, path.count, mask, &value) == 0;
}

// The names of a directory (each of at most 511 units), or false; OutOfMemoryError raised
// when the array could not be made.
ObjHandle* names_of(u32 file) {
    u32 v;
    Path path;
    if (!target(file, &v, &path)) return nullptr;
    FfsDirList* d = ffs_opendir_w(v, path.chars, path.count);
    if (is_error_ptr(d) || !d) return nullptr;
    u32 expected = ffs_count_w(v, path.chars, path.count);
    ObjHandle* names = is_error(expected) ? nullptr : filenat::new_string_array(expected);
    u32 got = 0;
    static u16 name[kNameUnits];
    while (names) {
        s32 n = ffs_readdir_w(name, s32(kNameUnits), d);
        if (n < 0) break;
        if (got == expected) {
            names = nullptr; // more than counted: the directory changed under the listing
            break;
        }
        ObjHandle* s = vm_newStringFromChars(name, u32(n));
        if (!s) {
            names = nullptr;
            break;
        }
        native_fields(names)[got++] = ptr_word(s);
    }
    ffs_closedir(d);
    return names && got == expected ? names : nullptr;
}

} // namespace

NATIVE_METHOD("com/veltra/io/FfsFile", "list", "()[Ljava/lang/String;", ffsfile_list) {
    return native_returnObject(p, names_of(p[0]));
}

// Children whose path would not fit the 512-character buffer are left out.
NATIVE_METHOD("com/veltra/io/FfsFile", "listFiles", "()[Lcom/veltra/io/File;", ffsfile_listFiles) {
    ObjHandle* names = names_of(p[0]);
    if (!names) return native_returnObject(p, nullptr);
    ObjHandle* clazz = getClass(native_object(p[0]));
    Path parent;
    filenat::path_of(slots(p[0])[2], &parent);
    u32 n = handle_array_length(names), kept = 0;
    static u16 buffer[kNameUnits];
    for (u32 i = 0; i < n; i++) {
        Path name;
        u32 count;
        filenat::path_of(native_fields(names)[i], &name);
        if (filenat::child_path(parent, name.chars, name.count, buffer, kNameUnits - 1, &count))
            native_fields(names)[kept++] = native_fields(names)[i];
    }
    ObjHandle* files = filenat::new_object_array(clazz, kept);
    for (u32 i = 0; files && i < kept; i++) {
        Path name;
        u32 count;
        filenat::path_of(native_fields(names)[i], &name);
        filenat::child_path(parent, name.chars, name.count, buffer, kNameUnits - 1, &count);
        ObjHandle* path = vm_newStringFromChars(buffer, count);
        ObjHandle* object = path ? gc_newObject(clazz) : nullptr;
        if (!object) {
            files = nullptr;
            break;
        }
        u32* cs = native_fields(object);
        cs[0] = slots(p[0])[0];
        cs[1] = slots(p[0])[1];
        cs[2] = ptr_word(path);
        native_fields(files)[i] = ptr_word(object);
    }
    return native_returnObject(p, files);
}

NATIVE_METHOD("com/veltra/io/FfsFile", "exists", "()Z", ffsfile_exists) {
    u32 t = type_of(p[0]);
    return native_return(p, t == 1 || t == 2 ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "isFile", "()Z", ffsfile_isFile) {
    return native_return(p, type_of(p[0]) == 1 ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "isDirectory", "()Z", ffsfile_isDirectory) {
    return native_return(p, type_of(p[0]) == 2 ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "canRead", "()Z", ffsfile_canRead) {
    u32 w;
    return native_return(p, java_attributes(p[0], &w) && (w & filenat::kAttrReadable) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "canWrite", "()Z", ffsfile_canWrite) {
    u32 w;
    return native_return(p, java_attributes(p[0], &w) && (w & filenat::kAttrWritable) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "isHidden", "()Z", ffsfile_isHidden) {
    u32 w;
    return native_return(p, java_attributes(p[0], &w) && (w & filenat::kAttrHidden) ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "length", "()J", ffsfile_length) {
    u32 v;
    Path path;
    if (!target(p[0], &v, &path)) return native_returnLong(p, 0);
    return native_returnLong(p, s64(s32(ffs_filesize_w(v, path.chars, path.count))));
}
NATIVE_METHOD("com/veltra/io/FfsFile", "lastModified", "()J", ffsfile_lastModified) {
    u32 v, seconds;
    Path path;
    if (!target(p[0], &v, &path) || ffs_getmtime_w(v, path.chars, path.count, &seconds))
        return native_returnLong(p, 0);
    return native_returnLong(p, s64(seconds) * 1000);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "setLastModified", "(J)Z", ffsfile_setLastModified) {
    s64 seconds = native_long(p + 1) / 1000;
    u32 v;
    Path path;
    if (!target(p[0], &v, &path) || seconds < 0 || seconds > 0xFFFFFFFF)
        return native_return(p, 0);
    return native_return(p, ffs_setmtime_w(v, path.chars, path.count, u32(seconds)) == 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "setReadOnly", "()Z", ffsfile_setReadOnly) {
    return native_return(p, change_attributes(p[0], 4, 6));
}
NATIVE_METHOD("com/veltra/io/FfsFile", "renameTo", "(Lcom/veltra/io/File;)Z", ffsfile_renameTo) {
    u32 self = p[0], to = p[1];
    if (!to) {
        vm_throwNullPointerException("file");
        return native_return(p, 0);
    }
    if (!vm_isInstanceOf(native_object(to), getClass(native_object(self))) ||
        slots(to)[0] != slots(self)[0])
        return native_return(p, 0);
    u32 v, v2;
    Path from, dest;
    if (!target(self, &v, &from) || !target(to, &v2, &dest)) return native_return(p, 0);
    return native_return(
        p, ffs_rename_w(v, from.chars, from.count, dest.chars, dest.count) == 0 ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "createNewFile", "()Z", ffsfile_createNewFile) {
    u32 v;
    Path path;
    if (!target(p[0], &v, &path)) return native_return(p, 0);
    // The flash file system answers 0 for a file already there as for one it made.
    if (ffs_exists_w(v, path.chars, path.count)) return native_return(p, 0);
    ErrorCode rc = ffs_create_w(v, path.chars, path.count);
    if (rc == kFfsErrExists) return native_return(p, 0);
    if (rc) {
        filenat::raise("java/io/IOException", "(%R)", rc);
        return native_return(p, 0);
    }
    return native_return(p, 1);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "delete", "()Z", ffsfile_delete) {
    u32 v;
    Path path;
    if (!target(p[0], &v, &path) || path.count == 0) return native_return(p, 0);
    ErrorCode rc = ffs_delete_w(v, path.chars, path.count);
    if ((rc & 0xFFFF0000u) == kFfsErrIsDir) rc = ffs_rmdir_w(v, path.chars, path.count);
    return native_return(p, rc == 0 ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "mkdir", "()Z", ffsfile_mkdir) {
    u32 v;
    Path path;
    if (!target(p[0], &v, &path) || path.count == 0) return native_return(p, 0);
    return native_return(p, ffs_mkdir_w(v, path.chars, path.count) == 0 ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "getAttributes", "()I", ffsfile_getAttributes) {
    u32 w;
    return native_return(p, java_attributes(p[0], &w) ? w : 0);
}
NATIVE_METHOD("com/veltra/io/FfsFile", "grantAttributes", "(I)Z", ffsfile_grantAttributes) {
    return native_return(p, change_attributes(p[0], p[1], ~6u));
}
NATIVE_METHOD("com/veltra/io/FfsFile", "revokeAttributes", "(I)Z", ffsfile_revokeAttributes) {
    return native_return(p, change_attributes(p[0], p[1], 6));
}
