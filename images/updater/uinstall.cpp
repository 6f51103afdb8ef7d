// The package's installation into flash: the pageable kernel into the DiskOnChip's kernel volume,
// the class archives into "/jre/lib/ext" and the zip archives into the flash file system, in a
// fixed order. Every module is read whole from the card and installed from the very bytes whose
// digest matched the package table; an optional module goes in only when the table has a digest
// of its own for it.
#include <cstring>

#include "images/updater/umain.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/board.h"
#include "ruda/port/board/md5_digest.h"
#include "ruda/port/fat/fat.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/print/print.h"
#include "ruda/sysmgr/ffs_tools.h"
#include "ruda/sysmgr/flash-fat/flash_fat.h"
#include "ruda/sysmgr/unzip.h"

namespace {

constexpr u32 kNameUnits = 256;
constexpr u8 kNotFound = 0x72;
constexpr char kBuildList[] = "build_mgr_all.md5";

bool build_list_deleted;
char error_text[96];

const char* name_text(const u16* name, char* out, u32 size) {
    if (!wstr_to_utf8(reinterpret_cast<u8*>(out), size, name, wstrlen(name))) out[0] = 0;
    return out;
}

// The expected digests of a package file: the one checkMD5 kept for it in this run, else those of
// the package table. None for a file the table does not know or gives no digest.
s32 expected_digests(const char* name, u8 (*out)[16], s32 room) {
    if (room < 1) return 0;
    if (checkedDigest(name, out[0])) return 1;
    s32 n = 0;
    for (const PackageFile& f : kPackageFiles)
        if (!strcmp(f.name, name))
            for (s32 i = 0; i < f.count && n < room; i++)
                memcpy(out[n++], f.digests[i], 16);
    for (const ExtraPackageFile& f : kExtraPackageFiles)
        if (!strcmp(f.name, name) && packageDigestGiven(*f.digest) && n < room)
            memcpy(out[n++], *f.digest, 16);
    return n;
}

} // namespace

bool packageDigestGiven(const u8 digest[16]) {
    for (u32 i = 0; i < 16; i++)
        if (digest[i]) return true;
    return false;
}

bool packageBytesMatch(const char* name, const void* data, u32 length) {
    u8 expected[4][16];
    s32 count = expected_digests(name, expected, 4);
    u8 got[16];
    md5_digest(got, data, length);
    for (s32 i = 0; i < count; i++)
        if (!memcmp(got, expected[i], 16)) return true;
    return false;
}

bool packageDigestKnown(const char* name) {
    u8 digest[1][16];
    return expected_digests(name, digest, 1) > 0;
}

const ExtraPackageFile kExtraPackageFiles[kExtraPackageFileCount] = {
    {"rt-crvl_ext.jar", &updater_package_digests[5]},
    {"apps-crvl_ext.zip", &updater_package_digests[6]},
};

u8* readCheckedPackageFile(const u16* name, u32* size, ErrorCode* error) {
    char narrow[kNameUnits];
    name_text(name, narrow, sizeof narrow);
    u8 expected[4][16];
    s32 count = expected_digests(narrow, expected, 4);
    if (count == 0) {
        kprintf("%s: no digest in the package table\n", narrow);
        *error = kUpdaterBadDigest;
        return nullptr;
    }
    u32 length = 0;
    void* data = readFatFile(name, &length);
    if (is_error_ptr(data) || !data) {
        *error = data ? ptr_word(data) : kUpdaterShortRead;
        return nullptr;
    }
    u8 got[16];
    md5_digest(got, data, length);
    for (s32 i = 0; i < count; i++)
        if (!memcmp(got, expected[i], 16)) {
            *size = length;
            return static_cast<u8*>(data);
        }
    kprintf("Error: Checksum comparison failed <%s> length <%d>\n", narrow, int(length));
    efree(data);
    *error = kUpdaterBadDigest;
    return nullptr;
}

void deleteBuildMd5List() {
    if (build_list_deleted) return;
    build_list_deleted = true;
    int volume = ffs_user_volume();
    ErrorCode e = ffs_delete(u32(volume), kBuildList);
    if (e == 0)
        kprintf("deleted /ffs%d/%s\n", volume, kBuildList);
    else if (u8(e >> 16) != kNotFound)
        kprintf("ffs_delete(/ffs%d/%s) = %p (%R)\n", volume, kBuildList, (void*)(uintptr_t)e, e);
}

void installRunStart() {
    build_list_deleted = false;
}

ErrorCode writePagingKernelToBDTL(const u16* name) {
    deleteBuildMd5List();
    char narrow[kNameUnits];
    kprintf("Writing %s to volume %d\n", name_text(name, narrow, sizeof narrow), 1);
    u32 size = 0;
    ErrorCode e = 0;
    u8* data = readCheckedPackageFile(name, &size, &e);
    if (!data) return e;
    e = writePagingKernel(data, size);
    efree(data);
    return e;
}

ErrorCode installRuntimeArchive(u32 volume, const char* name, const void* data, u32 length) {
    char path[100];
    u32 n = u32(strlen(name));
    bool runtime = n >= 7 && !strncmp(name, "rt-", 3) && !strcmp(name + n - 4, ".vpk");
    if (ksnprintf(path, sizeof path, "/jre/lib/ext/%s", runtime ? "rt.vpk" : name) >=
        int(sizeof path))
        return kFfsErrName;
    static const char* const kDirs[] = {"/jre", "/jre/lib", "/jre/lib/ext"};
    for (const char* dir : kDirs) {
        ErrorCode e = makeFFSDirectory(volume, dir);
        if (e && e != kFfsErrExists) return e;
    }
    return write_to_ffs(volume, path, data, length);
}

ErrorCode installRuntimeFromFat(u32 volume, const u16* name) {
    deleteBuildMd5List();
    char narrow[kNameUnits];
    if (!wstr_to_utf8(reinterpret_cast<u8*>(narrow), sizeof narrow, name, wstrlen(name))) {
        stdio_printf("Bad FAT file name\n");
        return kFfsErrNoEntry;
    }
    u32 size = 0;
    ErrorCode e = 0;
    u8* data = readCheckedPackageFile(name, &size, &e);
    if (!data) return e;
    e = installRuntimeArchive(volume, narrow, data, size);
    efree(data);
    return e;
}

bool isAppsZip(const u16* name) {
    static const char kApps[] = "apps-crvl.zip";
    for (u32 i = 0;; i++) {
        if (name[i] != u16(u8(kApps[i]))) return false;
        if (!kApps[i]) return true;
    }
}

ErrorCode installZipArchive(u32 volume, const void* data, u32 size, bool apps) {
    ZipArchive* a = zipFindEND(parseZipFromMem(data, size));
    if (is_error_ptr(a)) return kZipDamaged;
    // Nothing is written from an archive that is not sound throughout.
    ErrorCode e = zipCheckArchive(a);
    if (!e) e = extractZipToFFS(a, volume, apps ? 1 : 0);
    closeZip(a);
    zipFreeArchive(a);
    return e;
}

ErrorCode installZipFromFat(u32 volume, const u16* name) {
    deleteBuildMd5List();
    char narrow[kNameUnits];
    kprintf("Extracting <%s> to volume <%d>\n", name_text(name, narrow, sizeof narrow),
            int(volume));
    showProgress(0, "Reading ...", 0, 1);
    u32 size = 0;
    ErrorCode e = 0;
    u8* data = readCheckedPackageFile(name, &size, &e);
    if (!data) return e;
    e = installZipArchive(volume, data, size, isAppsZip(name));
    efree(data);
    return e;
}

const char* updateFromFat() {
    installRunStart();
    struct Module {
        const char* name;
        u32 kind; // 0 kernel, 1 class archive, 2 zip
        u32 volume;
        bool required;
    };
    const Module modules[] = {
        {"jcrvl.kernel.cz", 0, 1, true},
        {"rt-crvl.vpk", 1, ffs_jre_volume(), true},
        {"rt-crvl_ext.jar", 1, ffs_jre_volume(), false},
        {"apps-crvl.zip", 2, ffs_ext_volume(), true},
        {"apps-crvl_ext.zip", 2, ffs_ext_volume(), false},
        {"veltra.zip", 2, ffs_jre_volume(), true},
    };
    kprintf("Update from files: <%s> <%s> <%s> <%s>\n", modules[0].name, modules[1].name,
            modules[3].name, modules[5].name);
    for (const Module& m : modules) {
        u16 wide[kNameUnits];
        utf8_to_wstr(wide, kNameUnits, m.name);
        if (!m.required) {
            // An extra goes in only with a digest of its own; without one, or without the file,
            // the update goes on without a word.
            u8 digest[1][16];
            if (expected_digests(m.name, digest, 1) == 0) {
                kprintf("%s: no digest in the package table, not installed\n", m.name);
                continue;
            }
            FatEntry* entry = fat_lookup(nullptr, wide, wstrlen(wide));
            if (is_error_ptr(entry)) continue;
            fat_entry_put(entry);
        }
        kprintf("Installing %s\n", m.name);
        stdio_printf("Install %s\n", m.name);
        ErrorCode e = m.kind == 0   ? writePagingKernelToBDTL(wide)
                      : m.kind == 1 ? installRuntimeFromFat(m.volume, wide)
                                    : installZipFromFat(m.volume, wide);
        if (!is_error(e)) continue;
        kprintf("%s() Error installing <%s> <%R>\n", "updateFromFat", m.name, e);
        if (e == kUpdaterBadDigest || e == kZipDamaged || e == kUpdaterBadKernel)
            ksnprintf(error_text, sizeof error_text, "Package Corrupt %s", m.name);
        else
            ksnprintf(error_text, sizeof error_text, "%R", e);
        stdio_printf("%s\n", error_text);
        return error_text;
    }
    return nullptr;
}

void formatFfsForInstall() {
    ffs_format_all();
}

void eraseFfsAndInstall() {
    formatFfsForInstall();
    ramfs_clear();
    if (const char* failed = updateFromFat()) {
        updateFatalError(failed);
        return;
    }
    board_reboot();
}
