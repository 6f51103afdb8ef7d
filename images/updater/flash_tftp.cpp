// The network installation: the boot server reached over the first network interface once it has
// an address, whole files fetched into memory, each checked against the package table before it
// goes into flash, and the whole update from a server's directory.
#include <cstring>

#include "images/updater/tftp.h"
#include "images/updater/umain.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/ip/ether.h"
#include "ruda/ip/ip.h"
#include "ruda/ip/netif.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/flash/flash.h"
#include "ruda/port/lib/utf.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/new_ramfs/ramfs.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"
#include "ruda/sysmgr/unzip.h"

#ifndef HANDSET_UPDATER_TFTP_SERVER
#define HANDSET_UPDATER_TFTP_SERVER "192.168.254.2"
#endif

char tftpDefaultServer[16] = HANDSET_UPDATER_TFTP_SERVER;

namespace {

constexpr u64 kHalfSecond = 3250000, kOneSecond = 6500000, kProgressTicks = 1300000;
constexpr u32 kDhcpWaits = 200, kInterfaceWaits = 10;

// The server the boot text names (0: none; then the boot file name's, else the default).
u32 g_server_override;
// The text of the ERROR box for the last failure to reach the server (null: the code's text).
const char* g_reach_failure;
char g_error_text[96];

// The file name without its directory.
const char* base_name(const char* name) {
    const char* slash = strrchr(name, '/');
    return slash ? slash + 1 : name;
}

// The bytes fetched, checked against the package table's digests for the file.
ErrorCode checked(const char* name, const u8* data, u32 length) {
    return packageBytesMatch(base_name(name), data, length) ? 0 : kUpdaterBadDigest;
}

u8* fetch_checked(const char* name, u32* length, ErrorCode* error) {
    u8* data = tftpReadFile(name, length);
    if (is_error_ptr(data)) {
        *error = ptr_word(data);
        return nullptr;
    }
    *error = checked(name, data, *length);
    if (*error) {
        kprintf("Error: Checksum comparison failed <%s> length <%d>\n", name, int(*length));
        efree(data);
        return nullptr;
    }
    return data;
}

} // namespace

namespace {

// The interface has its address, and an Ethernet link is up to carry it.
bool configured(NetworkIf* ifc) {
    if (!ifc->address) return false;
    if (ifc->kind >= 1 && ifc->kind <= 3) return reinterpret_cast<EtherIf*>(ifc)->up != 0;
    return true;
}

} // namespace

void tftpNetworkStart() {
    static bool started;
    if (started) return;
    ip_start();
    started = true;
}

ErrorCode tftpDhcp(NetworkIf* ifc) {
    for (u32 i = 0;; i++) {
        if (configured(ifc)) return 0;
        if (i > kDhcpWaits) break;
        showProgress(0, "DHCPing ...", s32(i), s32(kDhcpWaits));
        sleep_ticks(kHalfSecond);
    }
    g_reach_failure = "DHCP failed";
    return kTftpBadReply;
}

TftpHandle* tftpConnectServer(const char* name) {
    g_reach_failure = nullptr;
    tftpNetworkStart();
    u32 server = 0;
    if (!parse_dotted_quad(tftpDefaultServer, u32(strlen(tftpDefaultServer)), &server)) {
        kprintf("Failed inet_aton('%s')\n", tftpDefaultServer);
        g_reach_failure = "No boot address ...";
        return word_ptr<TftpHandle>(kTftpNoAddress);
    }
    if (g_server_override) server = g_server_override;
    NetworkIf* ifc = route_lookup(server);
    for (u32 i = 0; !ifc; i++) {
        if (!ip_route_usb()) {
            ip_set_route_usb();
        } else {
            if (i > kInterfaceWaits) {
                g_reach_failure = "No network interface ...";
                return word_ptr<TftpHandle>(kTftpNoInterface);
            }
            showProgress(0, "Finding network interface ...", s32(i), s32(kInterfaceWaits));
            sleep_ticks(kOneSecond);
        }
        ifc = route_lookup(server);
    }
    ErrorCode e = tftpDhcp(ifc);
    if (e) return word_ptr<TftpHandle>(e);
    kprintf("tftp: interface %s at %I\n", ifc->name ? word_ptr<const char>(ifc->name) : "?",
            ifc->address);
    // The boot file name of the interface's own DHCP answer may name the server; the boot
    // text's server stays.
    if (!g_server_override && ifc->kind >= 1 && ifc->kind <= 3) {
        const EtherIf* eth = reinterpret_cast<const EtherIf*>(ifc);
        u32 named = 0;
        if (tftpBootFileServer(eth->boot_file, sizeof eth->boot_file, &named)) server = named;
    }
    char line[48];
    ksnprintf(line, sizeof line, "Connecting to %I ...", server);
    showProgress(0, line, 0, 100);
    return tftp_connect(ifc, server, name);
}

u8* tftpReadAll(TftpHandle* h, const char* label, u32 head, u32* length) {
    u32 size = tftpFileSize(h);
    if (u64(size) + head > 0x7FFFFFFFu) {
        tftpClose(h);
        return word_ptr<u8>(kUpdaterTooLarge);
    }
    u8* data = static_cast<u8*>(emalloc(size + head ? size + head : 1));
    if (!data || is_error_ptr(data)) {
        tftpClose(h);
        return data ? data : word_ptr<u8>(kFfsErrNoMemory);
    }
    static u8 block[kTftpBlockSize];
    u32 got = 0;
    u64 shown = ticks_now();
    ErrorCode e = 0;
    for (;;) {
        s32 n = tftpReadBlock(h, block, sizeof block);
        if (is_error(u32(n))) {
            e = u32(n);
            break;
        }
        // Nothing is stored beyond the size the server announced.
        if (u32(n) > size - got) {
            kprintf("tftp: %s: more than the %d bytes announced\n", label, int(size));
            e = kUpdaterTooLarge;
            break;
        }
        memcpy(data + head + got, block, u32(n));
        got += u32(n);
        if (ticks_now() - shown > kProgressTicks) {
            showProgress(0, label, s32(got), s32(size));
            shown = ticks_now();
        }
        // A block shorter than a whole one is the server's last: the file ends there, and it
        // must hold exactly the bytes announced.
        if (u32(n) < kTftpBlockSize) break;
    }
    tftpClose(h);
    if (!e && got != size) {
        kprintf("tftp: %s: %d of the %d bytes announced\n", label, int(got), int(size));
        e = kUpdaterShortRead;
    }
    if (e) {
        efree(data);
        return word_ptr<u8>(e);
    }
    showProgress(0, label, s32(got), s32(size));
    *length = size;
    return data;
}

u8* tftpReadFile(const char* name, u32* length) {
    TftpHandle* h = tftpConnectServer(name);
    if (is_error_ptr(h)) return reinterpret_cast<u8*>(h);
    kprintf("Reading file <%s> length <%d> from server <%s>\n", name, int(tftpFileSize(h)),
            tftpDefaultServer);
    char line[80];
    ksnprintf(line, sizeof line, "Reading %s ...", base_name(name));
    return tftpReadAll(h, line, 0, length);
}

ErrorCode installRuntimeFromTFTP(u32 volume, const char* name) {
    deleteBuildMd5List();
    kprintf("Installing vpk file <%s> via TFTP\n", name);
    u32 length = 0;
    ErrorCode e = 0;
    u8* data = fetch_checked(name, &length, &e);
    if (!data) return e;
    e = installRuntimeArchive(volume, base_name(name), data, length);
    efree(data);
    return e;
}

ErrorCode installZipFromTFTP(u32 volume, const char* name) {
    deleteBuildMd5List();
    kprintf("Installing Zip file <%s> via TFTP\n", name);
    u32 length = 0;
    ErrorCode e = 0;
    u8* data = fetch_checked(name, &length, &e);
    if (!data) {
        kprintf("%s(...):%d error:%R\n", "installZipFromTFTP", 0, e);
        return e;
    }
    kprintf("Extracting <%s> to volume <%d>\n", name, int(volume));
    showProgress(0, "Reading ...", 0, 1);
    e = installZipArchive(volume, data, length, !strcmp(base_name(name), "apps-crvl.zip"));
    if (e == kZipDamaged) stdio_printf("Zip File Corrupt\n");
    efree(data);
    return e;
}

ErrorCode installKernelFromTFTP(const char* name) {
    deleteBuildMd5List();
    kprintf("Installing kernel <%s> via TFTP\n", name);
    u32 length = 0;
    ErrorCode e = 0;
    u8* data = fetch_checked(name, &length, &e);
    if (!data) return e;
    e = writePagingKernel(data, length);
    efree(data);
    return e;
}

namespace {

struct SectorRange {
    FlashPartition* block;
    u32 start, size; // in the flash's address space
};

// The NOR sectors that the range [offset, offset + length) covers, in order; false when one of
// them lies only partly in it or the range reaches beyond the devices.
bool covered_sectors(u32 offset, u32 length, SectorRange* out, u32 room, u32* count) {
    *count = 0;
    u32 covered = 0;
    for (u32 d = 0; d < flash_device_count(); d++) {
        FlashDevice* dev = flash_device(d);
        for (u32 p = 0; p < flash_partition_count(dev); p++) {
            FlashPartition* b = flash_partition(dev, p);
            u32 start = flash_partition_offset(b), size = flash_partition_size(b);
            u64 end = u64(start) + size;
            if (end <= offset || start >= u64(offset) + length) continue;
            if (start < offset || end > u64(offset) + length) return false;
            if (*count == room) return false;
            out[(*count)++] = {b, start, size};
            covered += size;
        }
    }
    return covered == length;
}

} // namespace

ErrorCode flashFromTFTP(const char* name, u32 offset, u32 limit, u32 flags) {
    TftpHandle* h = tftpConnectServer(name);
    if (is_error_ptr(h)) return ptr_word(h);
    u32 size = tftpFileSize(h);
    u32 head = (flags & 1) ? 4 : 0;
    if (size > limit || u64(size) + head > limit) {
        tftpClose(h);
        return kUpdaterTooLarge;
    }
    char line[80];
    ksnprintf(line, sizeof line, "Reading %s:%s ...", tftpDefaultServer, name);
    u32 got = 0;
    u8* data = tftpReadAll(h, line, head, &got);
    if (is_error_ptr(data)) return ptr_word(data);
    u32 total = got + head;
    if (head) memcpy(data, &got, 4);
    ErrorCode e = 0;
    showProgress(0, "Initializing ...", 0, s32(limit));
    if (offset == 0) {
        // The boot sector is never rewritten from the network.
        stdio_printf("Rewriting boot sector\n");
        stdio_printf("Write failed: %d\n", 0);
        efree(data);
        con_progress_end();
        return 0x80700000u;
    }
    constexpr u32 kMaxSectors = 256;
    static SectorRange sectors[kMaxSectors];
    u32 count = 0;
    // Every sector must lie wholly in the range; the file is refused before anything is erased.
    if (!covered_sectors(offset, total, sectors, kMaxSectors, &count)) {
        stdio_printf("partial sectors not yet supported\n");
        efree(data);
        con_progress_end();
        return kUpdaterTooLarge;
    }
    u32 written = 0;
    for (u32 i = 0; i < count && !e; i++) {
        const SectorRange& s = sectors[i];
        const u8* want = data + (s.start - offset);
        u8* current = static_cast<u8*>(emalloc(s.size));
        bool same = current && !is_error_ptr(current) &&
                    flash_read(s.block, 0, current, s.size) >= 0 && !memcmp(current, want, s.size);
        if (current && !is_error_ptr(current)) efree(current);
        if (same) continue;
        showProgress(0, "Erasing sector ...", s32(i), s32(count));
        if (flash_erase_partition(s.block) < 0) {
            stdio_printf("unable to erase sector\n");
            e = kUpdaterFlashFault;
            break;
        }
        showProgress(0, "Writing sector ...", s32(i), s32(count));
        if (flash_write(s.block, 0, want, s.size) < 0) {
            stdio_printf("flash write error\n");
            e = kUpdaterFlashFault;
            break;
        }
        written++;
    }
    if (!e && written == 0 && !(flags & 0x80000000u)) stdio_printf("all flash sectors unchanged\n");
    con_progress_end();
    efree(data);
    return e;
}

const char* tftpUpdate(const char* where) {
    // "ADDR/DIR": the server (empty: the boot file name's or the default) and the directory.
    const char* slash = strchr(where, '/');
    u32 address_length = slash ? u32(slash - where) : u32(strlen(where));
    g_server_override = 0;
    if (address_length &&
        !parse_dotted_quad(where, address_length, &g_server_override)) {
        kprintf("Failed inet_aton('%s')\n", where);
        return "No boot address ...";
    }
    const char* dir = slash ? slash + 1 : "";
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
    kprintf("Update from tftp: <%s> <%s> <%s> <%s>\n", modules[0].name, modules[1].name,
            modules[3].name, modules[5].name);
    char paths[6][100];
    for (u32 k = 0; k < 6; k++)
        ksnprintf(paths[k], sizeof paths[k], "%s%s%s", dir, dir[0] ? "/" : "", modules[k].name);
    // First every module is fetched and checked, so that nothing is erased for a package that is
    // not whole; each is checked again as it is installed.
    for (u32 k = 0; k < 6; k++) {
        const Module& m = modules[k];
        if (!m.required && !packageDigestKnown(m.name)) continue;
        showProgress(0, "Checking package..", s32(k), 6);
        u32 length = 0;
        ErrorCode e = 0;
        u8* data = fetch_checked(paths[k], &length, &e);
        if (data) {
            efree(data);
            continue;
        }
        kprintf("%s:failed to update module %s. Error <%R>\n", "updateFromTFTP", m.name, e);
        if (g_reach_failure) return g_reach_failure;
        if (e == kUpdaterBadDigest)
            ksnprintf(g_error_text, sizeof g_error_text, "Package Corrupt %s", m.name);
        else
            ksnprintf(g_error_text, sizeof g_error_text, "%s: %R", m.name, e);
        return g_error_text;
    }
    if (!prepareFlash(2)) return "failed to remove apps directories";
    ramfs_clear();
    con_progress_end();
    installRunStart();
    for (u32 k = 0; k < 6; k++) {
        const Module& m = modules[k];
        if (!m.required && !packageDigestKnown(m.name)) continue;
        stdio_printf("Install %s\n", m.name);
        ErrorCode e = m.kind == 0   ? installKernelFromTFTP(paths[k])
                      : m.kind == 1 ? installRuntimeFromTFTP(m.volume, paths[k])
                                    : installZipFromTFTP(m.volume, paths[k]);
        if (!is_error(e)) continue;
        kprintf("%s:failed to update module %s. Error <%R>\n", "updateFromTFTP", m.name, e);
        if (g_reach_failure) return g_reach_failure;
        if (e == kUpdaterBadDigest || e == kZipDamaged || e == kUpdaterBadKernel)
            ksnprintf(g_error_text, sizeof g_error_text, "Package Corrupt %s", m.name);
        else
            ksnprintf(g_error_text, sizeof g_error_text, "%s: %R", m.name, e);
        return g_error_text;
    }
    return nullptr;
}
