// Start and shutdown of the modem: the pins of the modem interface, the firmware in code
// memory, the modem's memory unit, the channel megabyte, the mailbox thread, the start values
// of the mailbox area, the file-system image for the modem's boot request and the "omapGsm"
// device.
#include <cstring>

#include "ruda/arm/vmem/vmem.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/3.2/gsm-omap/gsm_internal.h"
#include "ruda/omap/board/devregs.h"
#include "ruda/omap/uart-omap/uart.h"
#include "ruda/port/print/print.h"
#include "ruda/port/threads/kthread.h"

namespace {

constexpr s32 kMailboxPriority = 23;
constexpr u32 kDeviceId = 0x65;
constexpr s32 kDeviceLevel = 10;
constexpr u32 kMmuAttrsValue = 0x300;
constexpr u32 kMb = 1u << 20;

DeviceDescriptor descriptor;
const char kDeviceName[] = "omapGsm";

u32 level_change(u32, s32 level) {
    if (gsm.device) deviceLevelChanged(gsm.device, level);
    return 0;
}

u32 wake_check(u32, u32 on) {
    if (!on) {
        gsm.mbox_thread_flag = 0;
        return 0;
    }
    if (!gsm.mbox_thread_flag) return 0;
    if (gsm.device) deviceChangeLevel(gsm.device, kDeviceLevel);
    return 1;
}

void select_pins() {
    u32 conf = dev_base(DEV_PINCONF);
    auto change = [conf](u32 off, u32 clear, u32 set) {
        reg_write32(conf + off, (reg_read32(conf + off) & ~clear) | set);
    };
    change(0x7C, 0xE600, 0x8800);
    change(0x70, 0x0EEEEEEE, 0);
    change(0x74, 0x000EEEEE, 0);
    change(0x78, 0xEF, 0x20);
    change(0x98, 0xF, 0);
    change(0x94, 0x0E000000, 0x04000000);
    change(0x14, 0, 0x20);
}

u32 map_window(u32 phys, u32 size) {
    if (!vm_paging_on) return phys;
    u32 va = vmem_map_physical(0, phys, size, 3);
    return is_error(va) ? 0 : va;
}

void mmu_entry(u32 kind, u32 virt, u32 phys_high, u32 index) {
    u32 m = gsm.mmu;
    reg_write32(m + MMU_KIND, kind);
    reg_write32(m + MMU_VIRT, virt);
    reg_write32(m + MMU_PHYS, phys_high);
    reg_write32(m + MMU_ATTRS, kMmuAttrsValue);
    reg_write32(m + MMU_LOCK_BASE, index * MMU_ENTRY_STEP);
    reg_write32(m + MMU_LOCK, 1);
}

u16 control_value(u32 size) {
    if (size <= kMb) return 0x0A49;
    if (size <= 2 * kMb) return 0x0A4B;
    if (size <= 4 * kMb) return 0x0A4D;
    return 0x0A4F;
}

} // namespace

void gsm_start_prepare() {
    if (!gsm.mbox) {
        gsm.mbox = map_window(GSM_MAILBOX_PHYS, GSM_MAILBOX_SIZE);
        gsm.mmu = map_window(GSM_MMU_PHYS, GSM_MMU_SIZE);
    }
    gsm.packet_usable = 1;
    select_pins();
    mb_write(0x00A, 0);
    mb_write(0x00C, 0x40);
    mb_write(0x00E, 0x80);
}

u32 gsm_start_code(u32 code, u32 (*choose_image)()) {
    u32 m = gsm.mmu;
    reg_write32(m + MMU_CONTROL, reg_read32(m + MMU_CONTROL) | 3);
    reg_write32(m + MMU_RESET, 1);
    u32 entry = 0;
    for (; entry * kMb < gsm.code_size; entry++)
        mmu_entry(0, (entry * kMb) >> 6, (code + entry * kMb) >> 16, entry);

    if (!gsm.chan_phys) {
        u32 pa = vm_allocphys_aligned(kMb, kMb);
        if (is_error(pa)) {
            kprintf("Failed to allocate GSM channel memory: %R\n", pa);
            return 0;
        }
        gsm.chan_phys = pa;
        gsm.chan_virt = map_window(pa, GSM_CHANNEL_BYTES);
    }
    memset(word_ptr<u8>(gsm.chan_virt), 0, GSM_CHANNEL_BYTES);
    gsm_chan_reset();

    kernel_thread_start(gsm_mbox_thread, kMailboxPriority);
    wakeupModuleRegister(wake_check, 0, nullptr, 0);

    mmu_entry(1, 0, gsm.chan_phys >> 16, entry);

    gsm_mbox_clear_slots();
    if (!gsm.reply_sem) {
        gsm.reply_sem = sem_create();
        gsm.reply_timer = timer_create(gsm.reply_sem);
    }
    mb_write(0x430, 0x20);
    gsm.replied[1] = 0;
    // The image is chosen before the modem is switched on: its request comes at once.
    omap_run_mode = choose_image();
    if (omap_run_mode == GSM_MODE_DEFAULT) uart_disable_btuart();
    mb_write(MB_DOORBELL, 2);
    mb_write(MB_CONTROL, control_value(gsm.code_size));

    descriptor = DeviceDescriptor{};
    descriptor.id = kDeviceId;
    descriptor.name = ptr_word(kDeviceName);
    descriptor.klass = 0;
    descriptor.level_change = fn_word(level_change);
    gsm.device = deviceRegister(&descriptor, 0, kDeviceLevel, nullptr);
    return 1;
}

u32 gsm_start() {
    gsm_start_prepare();
    u32 code = gsmLoadCodeImage();
    if (!code) return 0;
    return gsm_start_code(code, gsm_choose_image);
}
