// The file calls on counted UTF-16 paths: each converts its path to UTF-8 and makes the call.
#include "ruda/fs/ffs/ffs_internal.h"

namespace {

constexpr u32 kPathBytes = 512;

struct Utf8Path {
    char text[kPathBytes + 1];
    bool ok = false;
    Utf8Path(const u16* s, u32 count) {
        u32 n = 0;
        if (!s && count) return;
        for (u32 i = 0; i < count; i++) {
            u32 c = s[i];
            if (c >= 0xD800 && c < 0xDC00) {
                if (i + 1 >= count || s[i + 1] < 0xDC00 || s[i + 1] >= 0xE000) return;
                c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
            } else if (c >= 0xDC00 && c < 0xE000) {
                return;
            }
            if (c == 0) return;
            u32 len = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            if (n + len > kPathBytes) return;
            if (len == 1) {
                text[n++] = char(c);
            } else {
                static const u8 lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
                text[n++] = char(lead[len] | (c >> (6 * (len - 1))));
                for (u32 k = len - 1; k > 0; k--)
                    text[n++] = char(0x80 | ((c >> (6 * (k - 1))) & 0x3F));
            }
        }
        text[n] = 0;
        ok = true;
    }
};

// UTF-8 to UTF-16 units, at most size - 1 of them and a NUL; returns the units stored.
s32 to_units(const char* s, u16* out, s32 size) {
    s32 n = 0;
    const u8* p = reinterpret_cast<const u8*>(s);
    while (*p && n + 1 < size) {
        u32 c = *p++, extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) c &= 0x3F >> extra;
        for (u32 k = 0; k < extra && (*p & 0xC0) == 0x80; k++)
            c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            if (n + 2 >= size) break;
            c -= 0x10000;
            out[n++] = u16(0xD800 + (c >> 10));
            out[n++] = u16(0xDC00 + (c & 0x3FF));
        } else {
            out[n++] = u16(c);
        }
    }
    if (size > 0) out[n] = 0;
    return n;
}

// Real-time clock seconds and true time are the same until the clock keeps a drift.
u32 true_to_rtc(u32 s) {
    return s;
}
u32 rtc_to_true(u32 s) {
    return s;
}

} // namespace

FfsFile* ffs_open_w(u32 vol, const u16* path, u32 count, const char* mode) {
    Utf8Path p(path, count);
    return p.ok ? ffs_open(vol, p.text, mode) : word_ptr<FfsFile>(kFfsErrName);
}
ErrorCode ffs_delete_w(u32 vol, const u16* path, u32 count) {
    Utf8Path p(path, count);
    return p.ok ? ffs_delete(vol, p.text) : kFfsErrName;
}
ErrorCode ffs_mkdir_w(u32 vol, const u16* path, u32 count) {
    Utf8Path p(path, count);
    return p.ok ? ffs_mkdir(vol, p.text) : kFfsErrName;
}
ErrorCode ffs_rmdir_w(u32 vol, const u16* path, u32 count) {
    Utf8Path p(path, count);
    return p.ok ? ffs_rmdir(vol, p.text) : kFfsErrName;
}
ErrorCode ffs_rename_w(u32 vol, const u16* from, u32 from_count, const u16* to, u32 to_count) {
    Utf8Path a(from, from_count), b(to, to_count);
    return a.ok && b.ok ? ffs_rename(vol, a.text, b.text) : kFfsErrName;
}
ErrorCode ffs_stat_w(u32 vol, const u16* path, u32 count, FfsStat* st) {
    Utf8Path p(path, count);
    ErrorCode e = p.ok ? ffs_stat(vol, p.text, st) : kFfsErrName;
    if (!e && st) st->mtime = rtc_to_true(st->mtime);
    return e;
}
u32 ffs_exists_w(u32 vol, const u16* path, u32 count) {
    Utf8Path p(path, count);
    return p.ok ? ffs_exists(vol, p.text) : 0;
}
u32 ffs_filesize_w(u32 vol, const u16* path, u32 count) {
    Utf8Path p(path, count);
    return p.ok ? ffs_filesize(vol, p.text) : 0;
}
ErrorCode ffs_create_w(u32 vol, const u16* path, u32 count) {
    Utf8Path p(path, count);
    return p.ok ? ffs_create(vol, p.text) : kFfsErrName;
}
u32 ffs_count_w(u32 vol, const u16* path, u32 count) {
    Utf8Path p(path, count);
    return p.ok ? ffs_count(vol, p.text) : 0;
}
ErrorCode ffs_getattr_w(u32 vol, const u16* path, u32 count, u32* value) {
    Utf8Path p(path, count);
    return p.ok ? ffs_getattr(vol, p.text, value) : kFfsErrName;
}
ErrorCode ffs_setattr_w(u32 vol, const u16* path, u32 count, u32 mask, const u32* value) {
    Utf8Path p(path, count);
    return p.ok ? ffs_setattr(vol, p.text, mask, value) : kFfsErrName;
}
ErrorCode ffs_getmtime_w(u32 vol, const u16* path, u32 count, u32* true_seconds) {
    Utf8Path p(path, count);
    u32 s = 0;
    ErrorCode e = p.ok ? ffs_getmtime(vol, p.text, &s) : kFfsErrName;
    if (!e && true_seconds) *true_seconds = rtc_to_true(s);
    return e;
}
ErrorCode ffs_setmtime_w(u32 vol, const u16* path, u32 count, u32 true_seconds) {
    Utf8Path p(path, count);
    return p.ok ? ffs_setmtime(vol, p.text, true_to_rtc(true_seconds)) : kFfsErrName;
}
FfsDirList* ffs_opendir_w(u32 vol, const u16* path, u32 count, FfsDirList* reuse) {
    Utf8Path p(path, count);
    return p.ok ? ffs_opendir(vol, p.text, reuse) : word_ptr<FfsDirList>(kFfsErrName);
}
s32 ffs_readdir_w(u16* buffer, s32 size, FfsDirList* list) {
    char name[kNameMax + 1];
    s32 n = ffs_readdir(name, sizeof name, list);
    if (n < 0) {
        if (buffer && size > 0) buffer[0] = 0;
        return n;
    }
    if (!buffer || size <= 0) return 0;
    return to_units(name, buffer, size);
}
