// The flash driver kit over the DiskOnChip's register window: partitions by handle, sector
// transfers by the device's DMA, deep power-down; the boot area's binary partition, the IPL and
// the physical format over the device's whole byte space.
#include "kits/flashkit/flashkit.h"

#include <cstddef>
#include <cstring>

#include "kits/flashkit/doc_regs.h"
#include "ruda/arm/regs.h"
#include "ruda/arm/vmem/vmem.h"

namespace {

constexpr u32 kPartitions = DOC_PARTITIONS;

u32 g_window;
bool g_registered;
bool g_mounted[kPartitions];

u32 device_command(u32 cmd, u32 part, u32 sector, u32 count, u32 buf, u32* result) {
    reg_write32(g_window + DOC_PARTITION, part);
    reg_write32(g_window + DOC_SECTOR, sector);
    reg_write32(g_window + DOC_COUNT, count);
    reg_write32(g_window + DOC_BUFFER, buf);
    reg_write32(g_window + DOC_COMMAND, cmd);
    if (result) *result = reg_read32(g_window + DOC_RESULT);
    return reg_read32(g_window + DOC_STATUS);
}

u32 to_status(u32 device_status, u32 fault);

// The device's DMA reaches physical memory: sectors go through a bounce buffer in the image's
// data (mapped at its physical address), since a caller's buffer may be neither. A run of up to
// kBounceSectors sectors is one command where the buffer's pages are contiguous in physical
// memory, else each sector is.
constexpr u32 kBounceSectors = 64;
alignas(4096) u8 g_bounce[kBounceSectors * 512];

u32 bounce_run(u32 bounce) {
    for (u32 off = 4096; off < sizeof g_bounce; off += 4096)
        if (vm_virt_to_phys(ptr_word(g_bounce + off)) != bounce + off) return 1;
    return kBounceSectors;
}

u32 transfer(bool read, u32 part, u32 sector, u32 count, u32 data) {
    u32 bounce = vm_virt_to_phys(ptr_word(g_bounce));
    u32 run = bounce_run(bounce);
    for (u32 i = 0; i < count;) {
        u32 n = count - i < run ? count - i : run;
        u8* user = word_ptr<u8>(data + i * 512);
        if (!read) memcpy(g_bounce, user, n * 512);
        u32 st = to_status(device_command(read ? DOC_CMD_READ : DOC_CMD_WRITE, part, sector + i, n,
                                          bounce, nullptr),
                           read ? flReadFault : flWriteFault);
        if (st) return st;
        if (read) memcpy(user, g_bounce, n * 512);
        i += n;
    }
    return 0;
}

u32 to_status(u32 device_status, u32 fault) {
    switch (device_status) {
    case DOC_OK:
        return flOK;
    case DOC_BAD_PARTITION:
        return flBadDriveHandle;
    case DOC_BAD_RANGE:
        return flSectorNotFound;
    case DOC_BAD_BUFFER:
        return flBadParameter;
    default:
        return fault;
    }
}

u32 raw_sectors(u32* sectors) {
    return to_status(device_command(DOC_CMD_INFO, DOC_RAW, 0, 0, 0, sectors), flGeneralFailure);
}

// Whole sectors of the linear byte space, through the bounce buffer.
u32 raw_transfer(bool read, u32 at, u32 count, void* data) {
    return transfer(read, DOC_RAW, at / DOC_SECTOR_SIZE, count, ptr_word(data));
}
u32 raw_erase(u32 at, u32 count) {
    return to_status(device_command(DOC_CMD_ERASE, DOC_RAW, at / DOC_SECTOR_SIZE, count, 0, nullptr),
                     flWriteFault);
}

u32 fletcher32(const u8* p, u32 n) {
    u32 a = 0xFFFF, b = 0xFFFF;
    for (u32 i = 0; i < n; i++) {
        a = (a + p[i]) % 65535;
        b = (b + a) % 65535;
    }
    return b << 16 | a;
}

// The binary partition's write in progress (bdkWriteInit to its end).
struct BdkWrite {
    bool open;
    u32 at, end, flags;
} g_bdk;

bool same_sign(const char* a, const char* b) {
    return memcmp(a, b, 4) == 0;
}

u32 bdk_call(u32 function, FlIoReq* req) {
    auto* r = word_ptr<BdkRecord>(req->irData);
    if (!r || ((req->irHandle >> 4) & 0xF) != 0 || (req->irHandle & 0xF) != 0) return flBadDriveHandle;
    switch (function) {
    case bdkPartitionInfo: {
        static u8 sector[DOC_SECTOR_SIZE];
        u32 st = raw_transfer(true, DOC_LAYOUT_AT, 1, sector);
        if (st) return st;
        DocLayout layout;
        memcpy(&layout, sector, sizeof layout);
        if (layout.magic != DOC_LAYOUT_MAGIC || layout.binaryCount != 1) return flNotMounted;
        if (r->signOffset != offsetof(DocBinaryRecord, signature) ||
            !same_sign(r->oldSign, layout.binary[0].signature))
            return flBadParameter;
        r->length = layout.binary[0].length;
        return flOK;
    }
    case bdkErase:
        if (r->length == 0 || r->startUnit + r->length > DOC_BINARY_SIZE / kBdkBlock ||
            r->startUnit + r->length < r->startUnit)
            return flBadParameter;
        g_bdk.open = false;
        return raw_erase(DOC_BINARY_START + r->startUnit * kBdkBlock,
                         r->length * (kBdkBlock / DOC_SECTOR_SIZE));
    case bdkWriteInit: {
        u64 from = u64(r->startUnit) * kBdkBlock;
        if (r->length == 0 || from + r->length > DOC_BINARY_SIZE) return flBadParameter;
        g_bdk = {true, DOC_BINARY_START + u32(from), DOC_BINARY_START + u32(from) + r->length,
                 r->flags};
        return flOK;
    }
    case bdkWriteBlock: {
        if (!g_bdk.open) return flBadFunction;
        if (!r->buffer || r->length == 0 || r->length % DOC_SECTOR_SIZE || r->length > kBdkBlock ||
            r->length > g_bdk.end - g_bdk.at)
            return flBadParameter;
        u32 st = raw_transfer(false, g_bdk.at, r->length / DOC_SECTOR_SIZE, word_ptr<u8>(r->buffer));
        if (st) {
            g_bdk.open = false;
            return st;
        }
        g_bdk.at += r->length;
        if (g_bdk.at == g_bdk.end) g_bdk.open = false;
        return flOK;
    }
    }
    return flBadFunction;
}

// The IPL places' trailers: the place of the current IPL (the valid one with the higher
// sequence), or -1 when neither is valid.
int current_ipl(u32* sequence) {
    int best = -1;
    for (int i = 0; i < 2; i++) {
        static u8 sectors[DOC_IPL_SIZE + DOC_SECTOR_SIZE];
        if (raw_transfer(true, DOC_IPL_SLOT[i], sizeof sectors / DOC_SECTOR_SIZE, sectors)) continue;
        DocIplTrailer t;
        memcpy(&t, sectors + DOC_IPL_SIZE, sizeof t);
        if (t.magic != DOC_IPL_MAGIC || t.length > DOC_IPL_SIZE ||
            t.check != fletcher32(sectors, t.length))
            continue;
        if (best < 0 || t.sequence > *sequence) {
            best = i;
            *sequence = t.sequence;
        }
    }
    return best;
}

u32 write_ipl(FlIoReq* req) {
    const u8* data = word_ptr<u8>(req->irData);
    if (!data || req->irLength > DOC_IPL_SIZE || (req->irHandle & 0xFF) != 0) return flBadParameter;
    u32 sequence = 0;
    int current = current_ipl(&sequence);
    u32 place = DOC_IPL_SLOT[current == 0 ? 1 : 0];
    static u8 sectors[DOC_IPL_SIZE + DOC_SECTOR_SIZE];
    memset(sectors, 0xFF, sizeof sectors);
    memcpy(sectors, data, req->irLength);
    DocIplTrailer t{DOC_IPL_MAGIC, current < 0 ? 1 : sequence + 1, req->irLength,
                    fletcher32(sectors, req->irLength)};
    memcpy(sectors + DOC_IPL_SIZE, &t, sizeof t);
    constexpr u32 kBytes = DOC_IPL_SIZE / DOC_SECTOR_SIZE;
    if (u32 st = raw_erase(place, kBytes + 1)) return st;
    if (u32 st = raw_transfer(false, place, kBytes, sectors)) return st;
    return raw_transfer(false, place + DOC_IPL_SIZE, 1, sectors + DOC_IPL_SIZE);
}

u32 read_ipl(FlIoReq* req) {
    u8* out = word_ptr<u8>(req->irData);
    if (!out || (req->irHandle & 0xFF) != 0) return flBadParameter;
    u32 sequence = 0;
    int current = current_ipl(&sequence);
    if (current < 0) return flSectorNotFound;
    static u8 sectors[DOC_IPL_SIZE + DOC_SECTOR_SIZE];
    if (u32 st = raw_transfer(true, DOC_IPL_SLOT[current], sizeof sectors / DOC_SECTOR_SIZE, sectors))
        return st;
    DocIplTrailer t;
    memcpy(&t, sectors + DOC_IPL_SIZE, sizeof t);
    memset(sectors + t.length, 0xFF, DOC_IPL_SIZE - t.length);
    memcpy(out, sectors, DOC_IPL_SIZE);
    req->irLength = t.length;
    return flOK;
}

bool board_layout(const FlFormatRequest* f) {
    if (!f || f->bdtlCount != DOC_PARTITIONS || f->binaryCount != 1 || !f->bdtl || !f->binary)
        return false;
    for (u32 i = 0; i < DOC_PARTITIONS; i++) {
        u32 want = i + 1 < DOC_PARTITIONS ? DOC_PART_SIZE[i] : 0;
        if (f->bdtl[i].length != want || f->bdtl[i].spareUnits != DOC_PART_SPARE[i]) return false;
    }
    return f->binary[0].length == DOC_BINARY_SIZE && (f->binary[0].flags & 0xFF) == DOC_BINARY_FLAGS;
}

// Everything past the media unit erased a unit at a time, then the layout record written.
u32 format(FlIoReq* req) {
    const auto* f = word_ptr<const FlFormatRequest>(req->irData);
    if (!board_layout(f)) return flBadParameter;
    u32 sectors = 0;
    if (u32 st = raw_sectors(&sectors)) return st;
    u32 end = sectors * DOC_SECTOR_SIZE;
    if (end < DOC_PART_START[2] + DOC_UNIT) return flBadParameter;
    if (u32 st = raw_erase(DOC_LAYOUT_AT, 1)) return st;
    u32 units = 0;
    for (u32 at = DOC_BINARY_START; at < end; at += DOC_UNIT) {
        u32 n = end - at < DOC_UNIT ? end - at : DOC_UNIT;
        if (u32 st = raw_erase(at, n / DOC_SECTOR_SIZE)) return st;
        if (f->progress) f->progress(++units);
    }
    static DocLayout layout;
    static u8 sector[DOC_SECTOR_SIZE];
    layout = DocLayout{};
    layout.magic = DOC_LAYOUT_MAGIC;
    layout.binaryCount = 1;
    layout.volumeCount = DOC_PARTITIONS;
    layout.binary[0] = {f->binary[0].length, f->binary[0].flags, {}, DOC_BINARY_START};
    memcpy(layout.binary[0].signature, f->binary[0].signature, 4);
    for (u32 i = 0; i < DOC_PARTITIONS; i++) {
        u32 length = i + 1 < DOC_PARTITIONS ? DOC_PART_SIZE[i] : end - DOC_PART_START[i];
        layout.volume[i] = {length, f->bdtl[i].spareUnits, f->bdtl[i].flags, {}, DOC_PART_START[i]};
        memcpy(layout.volume[i].id, f->bdtl[i].id, 4);
    }
    memset(sector, 0xFF, sizeof sector);
    memcpy(sector, &layout, sizeof layout);
    return raw_transfer(false, DOC_LAYOUT_AT, 1, sector);
}

} // namespace

u32 flRegisterDocSocket(u32 window) {
    g_window = window;
    return flOK;
}
u32 flRegisterDocG3() {
    return g_window ? flOK : flGeneralFailure;
}
u32 flRegisterTranslationLayer() {
    g_registered = g_window != 0;
    return g_registered ? flOK : flGeneralFailure;
}

u32 flCall(u32 function, FlIoReq* req) {
    if (!req) return flBadParameter;
    if (!g_registered) {
        flkit_init_hook();
        u32 st = mdoc_register_components();
        if (st != flOK) return st;
        if (!g_registered) return flGeneralFailure;
    }
    if (function == flFormatPhysicalDrive || function == flWriteIPL || function == flReadIPL ||
        (function >= bdkPartitionInfo && function <= bdkWriteBlock)) {
        u32 mutex = flkit_mutex_create();
        flkit_mutex_take(mutex);
        u32 st = function == flFormatPhysicalDrive ? format(req)
                 : function == flWriteIPL          ? write_ipl(req)
                 : function == flReadIPL           ? read_ipl(req)
                                                   : bdk_call(function, req);
        flkit_mutex_free(mutex);
        flkit_mutex_delete(mutex);
        return flkit_exit_hook(st);
    }
    u32 socket = req->irHandle & 0xF, part = (req->irHandle >> 4) & 0xF;
    if (function != flCountVolumes && function != flDeepSleepPowerDownMode &&
        (socket != 0 || part >= kPartitions))
        return flBadDriveHandle;
    u32 mutex = flkit_mutex_create();
    flkit_mutex_take(mutex);
    u32 st = flOK, result = 0;
    switch (function) {
    case flCountVolumes:
        st = to_status(device_command(DOC_CMD_COUNT, 0, 0, 0, 0, &result), flGeneralFailure);
        if (st == flOK) req->irFlags = result;
        break;
    case flAbsMountVolume:
        st = to_status(device_command(DOC_CMD_MOUNT, part, 0, 0, 0, nullptr), flGeneralFailure);
        if (st == flOK) g_mounted[part] = true;
        break;
    case flVolumeInfo: {
        if (!g_mounted[part]) {
            st = flNotMounted;
            break;
        }
        st = to_status(device_command(DOC_CMD_INFO, part, 0, 0, 0, &result), flGeneralFailure);
        auto* info = word_ptr<FlVolumeInfoRecord>(req->irData);
        if (st == flOK && info) {
            *info = FlVolumeInfoRecord{};
            info->logicalSectors = result;
            info->sectorSize = 512;
        }
        break;
    }
    case flAbsRead:
    case flAbsWrite:
        if (!g_mounted[part]) {
            st = flNotMounted;
            break;
        }
        if (!req->irData || !req->irCount) {
            st = flBadParameter;
            break;
        }
        st = transfer(function == flAbsRead, part, req->irLength, req->irCount, req->irData);
        break;
    case flAbsDelete:
        if (!g_mounted[part]) {
            st = flNotMounted;
            break;
        }
        if (!req->irCount) {
            st = flBadParameter;
            break;
        }
        st = to_status(device_command(DOC_CMD_ERASE, part, req->irLength, req->irCount, 0, nullptr),
                       flWriteFault);
        break;
    case flDeepSleepPowerDownMode:
        st = to_status(device_command(DOC_CMD_SLEEP, 0, 0, req->irFlags & 1, 0, nullptr),
                       flGeneralFailure);
        break;
    default:
        st = flBadFunction;
    }
    flkit_mutex_free(mutex);
    flkit_mutex_delete(mutex);
    return flkit_exit_hook(st);
}
