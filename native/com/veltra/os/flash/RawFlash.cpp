// com.veltra.os.RawFlash natives (stack convention, static): whole partitions (erase blocks) of
// the NOR flash devices, as the flash layer counts them. The boot partition is never written or
// erased, and a transfer never leaves its partition.
#include "native/stub_preamble.h"
#include "ruda/port/flash/flash.h"

namespace {

// The partition, or null with IllegalArgumentException raised for a negative or unknown index.
FlashPartition* partition_at(s32 d, s32 p) {
    if (d < 0 || p < 0 || u32(d) >= flash_device_count()) {
        vm_throwIllegalArgumentException(nullptr);
        return nullptr;
    }
    FlashDevice* device = flash_device(u32(d));
    if (!device || u32(p) >= flash_partition_count(device)) {
        vm_throwIllegalArgumentException(nullptr);
        return nullptr;
    }
    return flash_partition(device, u32(p));
}

// The first block of the first device, where the boot code starts, and every block that the
// flash layer's configuration table gives to the boot image.
bool is_boot(s32 d, s32 p, FlashPartition* block) {
    return (d == 0 && p == 0) || flash_partition_is_boot(block);
}

// (d, p, offset, buf, off, len): the partition when every argument is sound, else null with
// the exception raised.
FlashPartition* transfer_checks(const u32* a) {
    s32 d = s32(a[0]), p = s32(a[1]), offset = s32(a[2]), off = s32(a[4]), len = s32(a[5]);
    ObjHandle* buf = native_object(a[3]);
    if (!buf) {
        vm_throwNullPointerException("buf");
        return nullptr;
    }
    if (offset < 0) {
        vm_throwIllegalArgumentException(nullptr);
        return nullptr;
    }
    FlashPartition* block = partition_at(d, p);
    if (!block) return nullptr;
    if (off < 0 || len < 0 || u32(off) + u32(len) > handle_array_length(buf) ||
        u64(u32(offset)) + u32(len) > flash_partition_size(block)) {
        vm_throwByClassName(nullptr, "java/lang/IndexOutOfBoundsException", nullptr);
        return nullptr;
    }
    return block;
}

} // namespace

NATIVE_METHOD("com/veltra/os/RawFlash", "deviceCount", "()I", rawflash_deviceCount) {
    return native_return(p, flash_device_count());
}

NATIVE_METHOD("com/veltra/os/RawFlash", "partitionCount", "(I)I", rawflash_partitionCount) {
    s32 d = s32(p[0]);
    if (d < 0 || u32(d) >= flash_device_count()) {
        vm_throwIllegalArgumentException(nullptr);
        return native_return(p, u32(-1));
    }
    return native_return(p, flash_partition_count(flash_device(u32(d))));
}

NATIVE_METHOD("com/veltra/os/RawFlash", "partitionSize", "(II)I", rawflash_partitionSize) {
    FlashPartition* block = partition_at(s32(p[0]), s32(p[1]));
    return native_return(p, block ? flash_partition_size(block) : u32(-1));
}

NATIVE_METHOD("com/veltra/os/RawFlash", "write", "(III[BII)I", rawflash_write) {
    FlashPartition* block = transfer_checks(p);
    if (!block) return native_return(p, u32(-1));
    if (is_boot(s32(p[0]), s32(p[1]), block)) {
        vm_throwIOException("bootsector not writable");
        return native_return(p, u32(-1));
    }
    const u8* data = object_data<u8>(native_object(p[3])) + p[4];
    if (flash_write(block, p[2], data, p[5]) != 0) {
        flash_partition_read_mode(block);
        vm_throwIOException("flash write error");
    }
    return native_return(p, 0);
}

NATIVE_METHOD("com/veltra/os/RawFlash", "read", "(III[BII)I", rawflash_read) {
    FlashPartition* block = transfer_checks(p);
    if (!block) return native_return(p, u32(-1));
    u32 len = p[5];
    u8* data = object_data<u8>(native_object(p[3])) + p[4];
    if (flash_read(block, p[2], data, len) != 0) {
        flash_partition_read_mode(block);
        vm_throwIOException("flash read error");
    }
    return native_return(p, len);
}

NATIVE_METHOD("com/veltra/os/RawFlash", "erase", "(II)I", rawflash_erase) {
    FlashPartition* block = partition_at(s32(p[0]), s32(p[1]));
    if (!block || is_boot(s32(p[0]), s32(p[1]), block)) return native_return(p, u32(-1));
    return native_return(p, flash_erase_partition(block) == 0 ? 0 : u32(-1));
}
