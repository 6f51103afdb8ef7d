// The boot from the SD card: the card's wait, the package's signature, the file read plain or
// inflated into the boot buffer, the checks of what was loaded, then the start.
#include <cstring>

#include "images/loader/boot_image.h"
#include "images/loader/loader.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/crypto/md5.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/zlib_heap.h"

namespace {

constexpr ErrorCode kShortRead = 0x80c20000u;
constexpr ErrorCode kBadDigest = 0x80c10000u;

FatEntry* card_root() {
    static const u16 kRoot[1] = {0};
    return fat_lookup(nullptr, kRoot, 0);
}

[[noreturn]] void restart(const char* text) {
    stdio_printf("%s", text);
    kprintf("%s", text);
    sleep_ticks(kNoteTicks);
    board_reboot();
}

// A package that is not started: why, then the restart after a pause. Nothing was started
// and nothing was written.
[[noreturn]] void refuse(const char* what, const char* why) {
    stdio_printf("\n%s refused:\n %s\n restarting...\n", what, why);
    kprintf("boot: %s refused: %s\n", what, why);
    sleep_ticks(kNoteTicks);
    board_reboot();
}

// The open package: each read goes into the digest of the bytes loaded.
struct Package {
    FatFile* file;
    Md5Context md5;
    u32 position;
    u32 size;
};

s32 read_piece(Package* p, u8* buffer, u32 length) {
    s32 n = fat_read_upto(p->file, buffer, length);
    if (n > 0) {
        md5_update(&p->md5, buffer, u32(n));
        p->position += u32(n);
    }
    return n;
}

void close_package(Package* p) {
    fat_file_close(p->file);
    fat_file_release(p->file);
}

void show_digest(const char* what, const u8* d) {
    kprintf("%s", what);
    for (u32 i = 0; i < kSigDigestBytes; i++)
        kprintf("%02x", d[i]);
    kprintf("\n");
}

// The bytes loaded against the signed digest: the whole file must have been read.
void check_loaded_digest(Package* p, const char* path, const u8* signed_digest) {
    u8 rest[512];
    while (read_piece(p, rest, sizeof rest) > 0) {
    }
    md5_final(&p->md5);
    if (p->position != p->size) {
        kprintf("%d != %d\n", s32(p->position), s32(p->size));
        close_package(p);
        refuse(path, "the package could not be read whole");
    }
    if (memcmp(p->md5.digest, signed_digest, kSigDigestBytes) != 0) {
        kprintf("Error: Checksum comparison failed <%s>\n", path);
        kprintf("Package <%s> length <%d>\n", path, s32(p->size));
        show_digest("Got sum ", p->md5.digest);
        show_digest("Expecting ", signed_digest);
        close_package(p);
        refuse(path, "its digest differs from the signed one");
    }
}

} // namespace

ErrorCode readSignatureFile(FatEntry* root, u8 digest[kSigDigestBytes],
                            u8 signature[kSigBlockBytes], const char* package) {
    u32 room = u32(strlen(package)) + 10;
    char* name = static_cast<char*>(__builtin_alloca(room));
    ErrorCode e = sigFileName(name, room, package);
    if (e) {
        kprintf("no signature file name for \"%s\": %R\n", package, e);
        return e;
    }
    FatEntry* entry = fat_lookup_utf8(root, name, u32(strlen(name)));
    if (is_error_ptr(entry)) {
        kprintf("error finding signature file\"%s\" error:%R\n", name, ptr_word(entry));
        return ptr_word(entry);
    }
    FatFile* f = fat_entry_open(entry, 1);
    fat_entry_put(entry);
    if (is_error_ptr(f)) return ptr_word(f);
    s32 n = fat_read_upto(f, digest, kSigDigestBytes);
    if (n == s32(kSigDigestBytes)) {
        stdio_printf("reading RSA signature\n");
        n = fat_read_upto(f, signature, kSigBlockBytes);
    }
    fat_file_close(f);
    fat_file_release(f);
    if (n < 0) return u32(n);
    return n == s32(kSigBlockBytes) ? 0 : kShortRead;
}

s32 pkcs1Check(const u8 signature[kSigBlockBytes], const u8 digest[kSigDigestBytes]) {
    if (pkcs1CheckWith(loaderKey(), signature, digest)) {
        stdio_printf("PKCS#1 v1.5 decryption failed!\n");
        kprintf("PKCS#1 v1.5 decryption failed!\n");
        return 1;
    }
    kprintf("PKCS #1 v1.5 encryption/decryption ok\n");
    stdio_printf("PKCS #1 v1.5 encryption/decryption ok\n");
    return 0;
}

void fatBoot(const char* path, BootProgress progress) {
    stdio_printf("Checking SD card\n for update package...\n");
    u64 deadline = ticks_now() + kSdWaitTicks;
    FatEntry* root;
    for (;;) {
        root = card_root();
        if (!is_error_ptr(root)) break;
        if (ticks_now() >= deadline) restart("\nSD card not found\n restarting...\n");
        sleep_ticks(kSdTryTicks);
    }
    FatEntry* entry = fat_lookup_utf8(root, path, u32(strlen(path)));
    if (is_error_ptr(entry)) {
        fat_entry_put(root);
        restart("\nupdate package not\n found, restarting...\n");
    }
    // The signature before any byte of the package is loaded: a package without a valid one is
    // never started.
    u8 digest[kSigDigestBytes], signature[kSigBlockBytes];
    ErrorCode sig = readSignatureFile(root, digest, signature, path);
    fat_entry_put(root);
    if (sig) {
        fat_entry_put(entry);
        refuse(path, "no valid signature file");
    }
    if (pkcs1Check(signature, digest)) {
        fat_entry_put(entry);
        refuse(path, "its signature does not match the loader's key");
    }
    Package p{};
    p.size = fat_entry_size(entry);
    u32 cluster = fat_volume_cluster_bytes(entry);
    p.file = fat_entry_open(entry, 1);
    fat_entry_put(entry);
    if (is_error_ptr(p.file)) {
        stdio_printf("fat_file_open(): %R\n", ptr_word(p.file));
        return;
    }
    md5_init(&p.md5);
    u8* first = static_cast<u8*>(emalloc(cluster));
    if (is_error_ptr(first)) {
        close_package(&p);
        restart("\nno memory for a cluster\n restarting...\n");
    }
    u32 buffer_pa = 0, size = 0;
    u8* buffer = word_ptr<u8>(allocBootBuffer(&buffer_pa, &size));
    const u32 room = size - kBootPage;
    s32 n = 0;
    for (u32 tries = 0;; tries++) {
        n = read_piece(&p, first, cluster);
        if (n > 0) break;
        if (n == 0) {
            close_package(&p);
            refuse(path, "the package is empty");
        }
        stdio_printf("FAT ERROR: %R\n", u32(n));
        kprintf("boot: reading the first cluster failed (%R), try %d of %d\n", u32(n),
                s32(tries + 1), s32(kFirstReadTries));
        if (tries + 1 == kFirstReadTries) {
            close_package(&p);
            restart("\nthe package cannot be read\n restarting...\n");
        }
        stdio_printf("trying again...\n");
        fat_seek(p.file, 0);
        md5_init(&p.md5);
        p.position = 0;
    }
    u32 length = 0;
    const char* why = nullptr; // the image is refused
    if (n >= 2 && first[0] == 0x1F && first[1] == 0x8B) {
        u32 header = 0;
        s32 h = gzipHeaderLength(first, u32(n), &header);
        if (h != kGzipHeaderOk) {
            close_package(&p);
            refuse(path, gzipHeaderText(h));
        }
        BootInflate inf{};
        zlib_heap_attach(&inf.zs);
        if (bootInflateStart(&inf, buffer, room) != Z_OK) {
            close_package(&p);
            restart("\ninflateInit2 failed\n restarting...\n");
        }
        s32 state = bootInflateFeed(&inf, first + header, u32(n) - header);
        u32 pieces = 0;
        while (state == kInflateMore) {
            if (pieces++ % 16 == 0) progress(p.position, p.size);
            s32 got = read_piece(&p, first, cluster);
            if (got < 0) {
                stdio_printf("FAT ERROR: %R\n", u32(got));
                break;
            }
            if (got == 0) break;
            state = bootInflateFeed(&inf, first, u32(got));
        }
        state = bootInflateAtEnd(&inf);
        length = bootInflateOutput(&inf);
        bootInflateEnd(&inf);
        if (state != kInflateDone) why = bootInflateText(state);
    } else {
        if (bootImageKind(first, u32(n)) == kBootImageUnknown) {
            close_package(&p);
            invalidBootImage(first, "unknown image start");
        }
        if (u32(n) > room) {
            why = "boot image larger than the boot buffer";
        } else {
            memcpy(buffer, first, u32(n));
            length = u32(n);
        }
        while (!why) {
            u32 want = room - length < kPlainPiece ? room - length : kPlainPiece;
            if (want == 0) {
                // The buffer is full: the file must end here.
                u8 more;
                s32 extra = read_piece(&p, &more, 1);
                if (extra > 0) why = "boot image larger than the boot buffer";
                if (extra < 0) why = "the package could not be read whole";
                break;
            }
            s32 got = read_piece(&p, buffer + length, want);
            if (got < 0) why = "the package could not be read whole";
            if (got <= 0) break;
            length += u32(got);
            progress(p.position, p.size);
        }
    }
    // The digest of every byte of the file first: a changed package is named as such, whatever
    // else is wrong with it.
    efree(first);
    check_loaded_digest(&p, path, digest);
    close_package(&p);
    if (why) refuse(path, why);
    if (bootImageKind(buffer, length) == kBootImageUnknown)
        invalidBootImage(buffer, "unknown image start");
    con_progress_end();
    bootStart(buffer_pa, ptr_word(buffer), size, length);
}
