// The FAT natives of descriptors, volumes, input and output streams and random-access files
// (com.veltra.io.FatDescriptor, FatVolume, FatInput, FatOutput, FatRandom): slot 0 of a handle
// object is the open FatFile, 0 when none.
#include "native/com/veltra/io/fat_common.h"
#include "native/com/veltra/io/stream_transfers.h"

using filenat::Path;
using filenat::slots;

namespace {

using namespace fatnat;

FatFile* handle_of(u32 object) {
    return word_ptr<FatFile>(slots(object)[0]);
}

// A handle operation's negative answer that is a storage code: raised through the map.
bool failed(s32 rc) {
    if (!is_error(u32(rc))) return false;
    raise_mapped(u32(rc));
    return true;
}

// java/io/FileNotFoundException "VOLUME/PATH (TEXT)".
void not_found(u32 volume, u32 path, ErrorCode code) {
    filenat::raise("java/io/FileNotFoundException", "%S/%S (%R)", native_object(slots(volume)[1]),
                   native_object(path), code);
}

enum class Kind { Input, Output, Random };

// Opens the file at path on the volume for the receiver (slot 0); exceptions as the opens say.
void open_file(u32 self, u32 volume, u32 path_word, Kind kind, bool flag) {
    if (!volume || !path_word) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    Path path;
    filenat::path_of(path_word, &path);
    if (path.count >= kPathLimit || !filenat::path_plain(path)) {
        not_found(volume, path_word, kFatBadName);
        return;
    }
    FatVolume* v = volume_of(volume);
    FatEntry* root = fat_volume_root(v);
    if (is_error_ptr(root)) {
        if (hard_drive_class(ptr_word(root)))
            filenat::raise("java/io/FileNotFoundException", "%S/%S (Hard drive missing)",
                           native_object(slots(volume)[1]), native_object(path_word));
        else
            vm_throwOutOfMemoryError();
        return;
    }
    bool writes = kind == Kind::Output || (kind == Kind::Random && flag);
    FatEntry* e = fat_lookup(root, path.chars, path.count);
    bool missing = (is_error_ptr(e) && ptr_word(e) == kFatNotFound) ||
                   (!is_error_ptr(e) && fat_entry_removed(e));
    if (missing && !is_error_ptr(e)) fat_entry_put(e);
    ErrorCode code = 0;
    if (missing && writes && path.count) {
        Path last;
        FatEntry* d = parent_entry(root, path, &last);
        if (is_error_ptr(d)) {
            code = ptr_word(d);
        } else {
            e = fat_create(d, last.chars, last.count);
            fat_entry_put(d);
            if (is_error_ptr(e)) code = ptr_word(e);
        }
    } else if (missing) {
        code = kFatNotFound;
    } else if (is_error_ptr(e)) {
        code = ptr_word(e);
    }
    fat_entry_put(root);
    if (code) {
        not_found(volume, path_word, code);
        return;
    }
    u32 mode = kind == Kind::Input || (kind == Kind::Random && !flag) ? kFatRead
               : kind == Kind::Output                                 ? kFatWrite
                                                                      : kFatRead | kFatWrite;
    FatFile* f = fat_entry_open(e, mode);
    fat_entry_put(e);
    if (is_error_ptr(f)) {
        not_found(volume, path_word, ptr_word(f));
        return;
    }
    if (kind == Kind::Output) {
        s32 rc = flag ? fat_seek(f, fat_size(f)) : s32(fat_set_length(f, 0));
        if (is_error(u32(rc))) {
            fat_file_close(f);
            fat_file_release(f);
            not_found(volume, path_word, u32(rc));
            return;
        }
    }
    slots(self)[0] = ptr_word(f);
}

void open_from(u32 self, u32 handle, bool for_writing) {
    auto* f = word_ptr<FatFile>(handle);
    ErrorCode rc = f ? fat_file_dup(f, for_writing) : kFatNotOpen;
    if (rc) {
        raise_mapped(rc);
        return;
    }
    slots(self)[0] = handle;
}

void* open_handle(u32 object) {
    FatFile* f = handle_of(object);
    if (!f) vm_throwIOException("file not open");
    return f;
}

const filenat::StreamOps kOps = {
    open_handle,
    [](void* f, u8* at, s32 length) { return fat_read(static_cast<FatFile*>(f), at, length); },
    [](void* f, const u8* at, s32 length) {
        return fat_write(static_cast<FatFile*>(f), at, length);
    },
    raise_mapped,
    kFatFull,
};

void close_handle(u32 self) {
    FatFile* f = handle_of(self);
    if (!f) return;
    ErrorCode rc = fat_file_close(f);
    if (rc && rc != kFatNotOpen) raise_mapped(rc);
}

void release_handle(u32 self) {
    FatFile* f = handle_of(self);
    slots(self)[0] = 0;
    if (f) fat_file_release(f);
}

// A volume figure: sectors per cluster × clusters × 512 in 32 bits, -1 without a medium.
s64 space(u32 volume, u32 which) {
    u32 spc, clusters, free_clusters;
    if (fat_volume_space(volume_of(volume), &spc, &clusters, &free_clusters)) return -1;
    u32 n = which == 0 ? clusters - free_clusters : which == 1 ? free_clusters : clusters;
    return s64(s32(spc * n * kBlockSectorSize));
}

} // namespace

// Descriptors.
NATIVE_METHOD("com/veltra/io/FatDescriptor", "acquire", "()V", fatdesc_acquire) {
    FatFile* f = handle_of(p[0]);
    ErrorCode rc = f ? fat_file_dup(f, 0) : kFatNotOpen;
    if (rc) filenat::raise("java/io/IOException", "%R", rc);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatDescriptor", "valid", "()Z", fatdesc_valid) {
    FatFile* f = handle_of(p[0]);
    return native_return(p, f && fat_tell(f) >= 0 ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/FatDescriptor", "release", "()V", fatdesc_release) {
    release_handle(p[0]);
    return p;
}

// Volumes.
NATIVE_METHOD("com/veltra/io/FatVolume", "mounted", "()I", fatvolume_mounted) {
    return native_return(p, ptr_word(fat_volume_at(0)));
}
NATIVE_METHOD("com/veltra/io/FatVolume", "usedBytes", "()J", fatvolume_usedBytes) {
    return native_returnLong(p, space(p[0], 0));
}
NATIVE_METHOD("com/veltra/io/FatVolume", "freeBytes", "()J", fatvolume_freeBytes) {
    return native_returnLong(p, space(p[0], 1));
}
NATIVE_METHOD("com/veltra/io/FatVolume", "totalBytes", "()J", fatvolume_totalBytes) {
    return native_returnLong(p, space(p[0], 2));
}
NATIVE_METHOD("com/veltra/io/FatVolume", "mediaId", "()J", fatvolume_mediaId) {
    u32 id;
    if (fat_volume_media_id(volume_of(p[0]), &id)) return native_returnLong(p, -1);
    return native_returnLong(p, s64(id));
}

// Input streams.
NATIVE_METHOD("com/veltra/io/FatInput", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;)V",
              fatin_open) {
    open_file(p[0], p[1], p[2], Kind::Input, false);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatInput", "openFd", "(I)V", fatin_openFd) {
    open_from(p[0], p[1], false);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatInput", "read", "()I", fatin_readByte) {
    return native_return(p, filenat::read_byte(kOps, p[0]));
}
NATIVE_METHOD("com/veltra/io/FatInput", "read", "([BII)I", fatin_read) {
    return native_return(p, u32(filenat::read_range(kOps, p[0], p + 1)));
}
NATIVE_METHOD("com/veltra/io/FatInput", "skip", "(J)J", fatin_skip) {
    s64 count = native_long(p + 1);
    FatFile* f = handle_of(p[0]);
    if (count <= 0) return native_returnLong(p, 0);
    if (!f) {
        vm_throwIOException("file not open");
        return native_returnLong(p, 0);
    }
    // A count beyond 31 bits skips to the end, never by its low word.
    s32 n = fat_skip(f, count > 0x7FFFFFFF ? 0x7FFFFFFF : s32(count));
    if (is_error(u32(n))) {
        filenat::raise("java/io/IOException", "%R", u32(n));
        return native_returnLong(p, 0);
    }
    return native_returnLong(p, n);
}
NATIVE_METHOD("com/veltra/io/FatInput", "available", "()I", fatin_available) {
    FatFile* f = handle_of(p[0]);
    s32 n = f ? fat_available(f) : s32(kFatNotOpen);
    if (is_error(u32(n))) {
        filenat::raise("java/io/IOException", "%R", u32(n));
        return native_return(p, 0);
    }
    return native_return(p, u32(n));
}
NATIVE_METHOD("com/veltra/io/FatInput", "close", "()V", fatin_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatInput", "release", "()V", fatin_release) {
    release_handle(p[0]);
    return p;
}

// Output streams.
NATIVE_METHOD("com/veltra/io/FatOutput", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;Z)V",
              fatout_open) {
    open_file(p[0], p[1], p[2], Kind::Output, p[3] != 0);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatOutput", "openFd", "(I)V", fatout_openFd) {
    open_from(p[0], p[1], true);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatOutput", "write", "(I)V", fatout_writeByte) {
    filenat::write_byte(kOps, p[0], u8(p[1]));
    return p;
}
NATIVE_METHOD("com/veltra/io/FatOutput", "write", "([BII)V", fatout_write) {
    filenat::write_range(kOps, p[0], p + 1, nullptr, "java/lang/ArrayIndexOutOfBoundsException");
    return p;
}
NATIVE_METHOD("com/veltra/io/FatOutput", "close", "()V", fatout_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatOutput", "release", "()V", fatout_release) {
    release_handle(p[0]);
    return p;
}

// Random-access files.
NATIVE_METHOD("com/veltra/io/FatRandom", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;Z)V",
              fatrandom_open) {
    open_file(p[0], p[1], p[2], Kind::Random, p[3] != 0);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatRandom", "read", "([BII)I", fatrandom_read) {
    return native_return(p, u32(filenat::read_range(kOps, p[0], p + 1)));
}
// Reads until the range is full, raising EOFException at the end of the file.
NATIVE_METHOD("com/veltra/io/FatRandom", "readFully", "([BII)V", fatrandom_readFully) {
    filenat::read_fully(kOps, p[0], p + 1);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatRandom", "write", "([BII)V", fatrandom_write) {
    filenat::write_range(kOps, p[0], p + 1, nullptr, "java/lang/IndexOutOfBoundsException");
    return p;
}
NATIVE_METHOD("com/veltra/io/FatRandom", "getFilePointer", "()J", fatrandom_getFilePointer) {
    FatFile* f = handle_of(p[0]);
    s32 at = f ? fat_tell(f) : s32(kFatNotOpen);
    if (failed(at)) return native_returnLong(p, 0);
    return native_returnLong(p, at);
}
NATIVE_METHOD("com/veltra/io/FatRandom", "seek", "(J)V", fatrandom_seek) {
    s32 at;
    if (!filenat::position_arg(native_long(p + 1), "position argument is negative",
                               "position argument is too large", &at))
        return p;
    FatFile* f = handle_of(p[0]);
    failed(f ? fat_seek(f, at) : s32(kFatNotOpen));
    return p;
}
NATIVE_METHOD("com/veltra/io/FatRandom", "length", "()J", fatrandom_length) {
    FatFile* f = handle_of(p[0]);
    s32 n = f ? fat_size(f) : s32(kFatNotOpen);
    if (failed(n)) return native_returnLong(p, 0);
    return native_returnLong(p, n);
}
NATIVE_METHOD("com/veltra/io/FatRandom", "setLength", "(J)V", fatrandom_setLength) {
    s32 length;
    if (!filenat::position_arg(native_long(p + 1), "length argument is negative",
                               "length argument is too large", &length))
        return p;
    FatFile* f = handle_of(p[0]);
    ErrorCode rc = f ? fat_set_length(f, length) : kFatNotOpen;
    if (rc) raise_mapped(rc);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatRandom", "close", "()V", fatrandom_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/FatRandom", "release", "()V", fatrandom_release) {
    release_handle(p[0]);
    return p;
}
