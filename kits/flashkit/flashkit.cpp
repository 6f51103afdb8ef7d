// The flash driver kit over the DiskOnChip's register window: partitions by handle, sector
// transfers by the device's DMA, deep power-down.
#include "kits/flashkit/flashkit.h"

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
