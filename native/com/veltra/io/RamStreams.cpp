// The RAM file-system natives of descriptors, input and output streams and random-access files
// (com.veltra.io.RamDescriptor, RamInput, RamOutput, RamRandom): slot 0 of a handle object is
// the open RamfsFile, 0 when none. Storage failures become IOException with the code's text;
// failed opens FileNotFoundException with the path after "/ramfs/".
#include "native/com/veltra/io/stream_transfers.h"
#include "ruda/port/new_ramfs/ramfs.h"

using filenat::Path;
using filenat::slots;

namespace {

RamfsFile* handle_of(u32 object) {
    return word_ptr<RamfsFile>(slots(object)[0]);
}

void raise_code(ErrorCode c) {
    filenat::raise("java/io/IOException", "%R", c);
}

// A handle call's answer that is an error: raised.
bool failed(s32 rc) {
    if (!is_error(u32(rc))) return false;
    raise_code(u32(rc));
    return true;
}

void not_found(u32 path, ErrorCode code) {
    filenat::raise("java/io/FileNotFoundException", "/ramfs/%S (%R)", native_object(path), code);
}

RamfsFile* open_handle(u32 object) {
    RamfsFile* f = handle_of(object);
    if (!f) raise_code(kRamfsNotOpen);
    return f;
}

enum class Kind { Input, Output, Random };

void open_file(u32 self, u32 root_object, u32 path_word, Kind kind, bool flag) {
    if (!root_object || !path_word) {
        vm_throwNullPointerException(nullptr);
        return;
    }
    auto* root = word_ptr<RamfsNode>(slots(root_object)[0]);
    Path path;
    filenat::path_of(path_word, &path);
    if (!root) {
        not_found(path_word, kRamfsNoNode);
        return;
    }
    if (!filenat::path_plain(path)) {
        not_found(path_word, kRamfsBadName);
        return;
    }
    bool creates = kind == Kind::Output || (kind == Kind::Random && flag);
    RamfsNode* n = ramfs_lookup(root, path.chars, path.count);
    if (!is_error_ptr(n) && n && n->deleted) {
        ramfs_unref(n);
        n = word_ptr<RamfsNode>(kRamfsNotFound);
    }
    if ((is_error_ptr(n) || !n) && creates && path.count) n = ramfs_create(path.chars, path.count);
    if (is_error_ptr(n) || !n) {
        not_found(path_word, n ? ptr_word(n) : kRamfsNoNode);
        return;
    }
    u16 mode = kind == Kind::Input || (kind == Kind::Random && !flag) ? kRamfsModeRead
               : kind == Kind::Output                                 ? kRamfsModeWrite
                                                                      : kRamfsModeReadWrite;
    RamfsFile* f = ramfs_open(n, mode);
    ramfs_unref(n);
    if (is_error_ptr(f) || !f) {
        not_found(path_word, f ? ptr_word(f) : kRamfsNoNode);
        return;
    }
    if (kind == Kind::Output) {
        s32 rc = flag ? ramfs_seek(f, ramfs_size(f)) : ramfs_set_length(f, 0);
        if (is_error(u32(rc))) {
            ramfs_close(f);
            ramfs_release(f);
            not_found(path_word, u32(rc));
            return;
        }
    }
    slots(self)[0] = ptr_word(f);
}

void open_from(u32 self, u32 handle, bool for_writing) {
    auto* f = word_ptr<RamfsFile>(handle);
    u32 rc = f ? ramfs_dup(f, for_writing) : kRamfsNotOpen;
    if (rc) {
        raise_code(rc);
        return;
    }
    slots(self)[0] = handle;
}

const filenat::StreamOps kOps = {
    [](u32 object) -> void* { return open_handle(object); },
    [](void* f, u8* at, s32 length) { return ramfs_read(static_cast<RamfsFile*>(f), at, length); },
    [](void* f, const u8* at, s32 length) {
        return ramfs_write(static_cast<RamfsFile*>(f), at, length);
    },
    raise_code,
    kRamfsNoSpace,
};

void close_handle(u32 self) {
    if (RamfsFile* f = handle_of(self)) ramfs_close(f);
}

void release_handle(u32 self) {
    RamfsFile* f = handle_of(self);
    slots(self)[0] = 0;
    if (f) ramfs_release(f);
}

} // namespace

// Descriptors.
NATIVE_METHOD("com/veltra/io/RamDescriptor", "acquire", "()V", ramdesc_acquire) {
    RamfsFile* f = handle_of(p[0]);
    u32 rc = f ? ramfs_dup(f, false) : kRamfsNotOpen;
    if (rc) raise_code(rc);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamDescriptor", "valid", "()Z", ramdesc_valid) {
    RamfsFile* f = handle_of(p[0]);
    return native_return(p, f && f->mode ? 1 : 0);
}
NATIVE_METHOD("com/veltra/io/RamDescriptor", "sync", "()V", ramdesc_sync) {
    RamfsFile* f = handle_of(p[0]);
    if (!f || ramfs_fsync(f)) filenat::raise("java/io/SyncFailedException", "file closed");
    return p;
}
NATIVE_METHOD("com/veltra/io/RamDescriptor", "release", "()V", ramdesc_release) {
    release_handle(p[0]);
    return p;
}

// Input streams.
NATIVE_METHOD("com/veltra/io/RamInput", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;)V",
              ramin_open) {
    open_file(p[0], p[1], p[2], Kind::Input, false);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamInput", "openFd", "(I)V", ramin_openFd) {
    open_from(p[0], p[1], false);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamInput", "read", "()I", ramin_readByte) {
    return native_return(p, filenat::read_byte(kOps, p[0]));
}
NATIVE_METHOD("com/veltra/io/RamInput", "read", "([BII)I", ramin_read) {
    return native_return(p, u32(filenat::read_range(kOps, p[0], p + 1)));
}
NATIVE_METHOD("com/veltra/io/RamInput", "skip", "(J)J", ramin_skip) {
    s64 count = native_long(p + 1);
    if (count <= 0) return native_returnLong(p, 0);
    RamfsFile* f = open_handle(p[0]);
    if (!f) return native_returnLong(p, 0);
    s32 at = ramfs_tell(f);
    if (failed(at)) return native_returnLong(p, 0);
    if (failed(ramfs_skip(f, count > 0x7FFFFFFF ? 0x7FFFFFFF : s32(count))))
        return native_returnLong(p, 0);
    return native_returnLong(p, s64(ramfs_tell(f)) - at);
}
NATIVE_METHOD("com/veltra/io/RamInput", "available", "()I", ramin_available) {
    RamfsFile* f = open_handle(p[0]);
    s32 n = f ? ramfs_available(f) : 0;
    if (failed(n)) n = 0;
    return native_return(p, u32(n < 0 ? 0 : n));
}
NATIVE_METHOD("com/veltra/io/RamInput", "close", "()V", ramin_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamInput", "release", "()V", ramin_release) {
    release_handle(p[0]);
    return p;
}

// Output streams.
NATIVE_METHOD("com/veltra/io/RamOutput", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;Z)V",
              ramout_open) {
    open_file(p[0], p[1], p[2], Kind::Output, p[3] != 0);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamOutput", "openFd", "(I)V", ramout_openFd) {
    open_from(p[0], p[1], true);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamOutput", "write", "(I)V", ramout_writeByte) {
    filenat::write_byte(kOps, p[0], u8(p[1]));
    return p;
}
NATIVE_METHOD("com/veltra/io/RamOutput", "write", "([BII)V", ramout_write) {
    filenat::write_range(kOps, p[0], p + 1, "data", "java/lang/ArrayIndexOutOfBoundsException");
    return p;
}
NATIVE_METHOD("com/veltra/io/RamOutput", "close", "()V", ramout_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamOutput", "release", "()V", ramout_release) {
    release_handle(p[0]);
    return p;
}

// Random-access files.
NATIVE_METHOD("com/veltra/io/RamRandom", "open", "(Lcom/veltra/io/Volume;Ljava/lang/String;Z)V",
              ramrandom_open) {
    open_file(p[0], p[1], p[2], Kind::Random, p[3] != 0);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamRandom", "read", "([BII)I", ramrandom_read) {
    return native_return(p, u32(filenat::read_range(kOps, p[0], p + 1)));
}
// Reads until the range is full, raising EOFException at the end of the file.
NATIVE_METHOD("com/veltra/io/RamRandom", "readFully", "([BII)V", ramrandom_readFully) {
    filenat::read_fully(kOps, p[0], p + 1);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamRandom", "write", "([BII)V", ramrandom_write) {
    filenat::write_range(kOps, p[0], p + 1, "data", "java/lang/IndexOutOfBoundsException");
    return p;
}
NATIVE_METHOD("com/veltra/io/RamRandom", "getFilePointer", "()J", ramrandom_getFilePointer) {
    RamfsFile* f = open_handle(p[0]);
    s32 at = f ? ramfs_tell(f) : 0;
    if (failed(at)) at = 0;
    return native_returnLong(p, at);
}
NATIVE_METHOD("com/veltra/io/RamRandom", "seek", "(J)V", ramrandom_seek) {
    s32 at;
    if (!filenat::position_arg(native_long(p + 1), "position argument is negative",
                               "position argument is too large", &at))
        return p;
    if (RamfsFile* f = open_handle(p[0])) failed(ramfs_seek(f, at));
    return p;
}
NATIVE_METHOD("com/veltra/io/RamRandom", "length", "()J", ramrandom_length) {
    RamfsFile* f = open_handle(p[0]);
    s32 n = f ? ramfs_size(f) : 0;
    if (failed(n)) n = 0;
    return native_returnLong(p, n);
}
NATIVE_METHOD("com/veltra/io/RamRandom", "setLength", "(J)V", ramrandom_setLength) {
    s32 length;
    if (!filenat::position_arg(native_long(p + 1), "length argument is negative",
                               "length argument is too large", &length))
        return p;
    if (RamfsFile* f = open_handle(p[0])) failed(ramfs_set_length(f, length));
    return p;
}
NATIVE_METHOD("com/veltra/io/RamRandom", "close", "()V", ramrandom_close) {
    close_handle(p[0]);
    return p;
}
NATIVE_METHOD("com/veltra/io/RamRandom", "release", "()V", ramrandom_release) {
    release_handle(p[0]);
    return p;
}
