// The address station's link on the USB console port, and the screens that assign and show the
// serial number and Bluetooth address.
#include <cstring>

#include "ruda/arm/sched/thread.h"
#include "ruda/fs/ffs/ffs.h"
#include "ruda/fs/ffs/ffs_board.h"
#include "ruda/omap/3.2/factory-crvl/address_frame.h"
#include "ruda/omap/3.2/factory-crvl/factory.h"
#include "ruda/omap/3.2/factory-crvl/selftest.h"
#include "ruda/omap/3.2/gsm-data/gsm_files.h"
#include "ruda/omap/board_services/board_services.h"
#include "ruda/omap/console/lcdcon.h"
#include "ruda/omap/usb/serial/usbcons.h"
#include "ruda/port/nv/nv_items.h"
#include "ruda/port/print/print.h"
#include "ruda/port/time/timer.h"

namespace {

constexpr u64 kRetryTicks = 65000; // 10 ms between reads while no host has the port
constexpr s32 kFactoryPriority = 10;

struct LinkContext {
    volatile u8* stop;
};

u32 link_byte(void* context, u8* byte) {
    auto* link = static_cast<LinkContext*>(context);
    for (;;) {
        if (*link->stop) return 0;
        if (usbcons_read(byte, 1)) return 1;
        sleep_ticks(kRetryTicks);
    }
}

void save_bdaddr(u64 address) {
    nv_set_btaddr(address);
    u32 volume = ffs_gsm_volume();
    ffs_mkdir(volume, "/diziv");
    ffs_mkdir(volume, "/diziv/hcdata");
    FfsFile* f = ffs_open(volume, "/diziv/hcdata/BDADDR", "w");
    if (f && !is_error_ptr(f)) {
        u8 bytes[6];
        for (u32 i = 0; i < 6; i++)
            bytes[i] = u8(address >> (8 * i));
        if (ffs_write(bytes, 1, 6, f) == 6) ffs_close(f);
    }
    con_printat(1, 8, "Saved BT Mac addr:");
    con_printat(1, 9, " %0llX ", nv_get_btaddr());
    con_flush();
}

void save_serial(const char* text, u32 length) {
    nv_set_sernum(text, length);
    FfsFile* f = ffs_open(ffs_gsm_volume(), "/SERIALNUM", "w");
    if (f && !is_error_ptr(f)) {
        ffs_write(text, 1, length, f);
        ffs_write("\n", 1, 1, f);
        ffs_close(f);
    }
    char back[128] = {};
    nv_get_sernum(back, sizeof back);
    con_printat(1, 10, "Saved Serial number:");
    con_printat(1, 11, " %s ", back);
    con_flush();
}

void save_files() {
    con_printat(1, 5, "Backing up BACKUP.FFS");
    con_flush();
    gsm_ffs_backup(0);
}

void save_factory_file() {
    con_printat(1, 6, "Backing up FACTORY.FFS");
    con_flush();
    gsm_ffs_backup(1);
    con_printat(1, 7, "Saved .FFS files");
    con_flush();
}

} // namespace

u32 factory_assign_addresses(u32 stop_word) {
    volatile u8* stop = word_ptr<volatile u8>(stop_word);
    thr_yield();
    bool address_saved = false, serial_saved = false, files_saved = false;
    LinkContext link{stop};
    static AddressFrame frame;
    while (!*stop) {
        s32 got = address_read_frame(link_byte, &link, &frame);
        if (got == ADDRESS_FRAME_FAILED || got == ADDRESS_FRAME_BAD_END) continue;
        if (got == ADDRESS_FRAME_TOO_LONG) {
            kprintf("ERROR!!!\n");
            continue;
        }
        u64 address = 0;
        if (frame.command == 'B' && !address_parse_bdaddr(frame.data, frame.length, &address)) {
            kprintf("ERROR!!!\n");
            continue;
        }
        usbcons_putstr("####", 5);
        kprintf("address link: '%c' with %ud bytes\n", frame.command, frame.length);
        switch (frame.command) {
        case 'B':
            save_bdaddr(address);
            address_saved = true;
            break;
        case 'S':
            save_serial(frame.data, frame.length);
            serial_saved = true;
            break;
        case 'F':
            save_files();
            files_saved = true;
            save_factory_file();
            break;
        case 'E':
            kprintf("address link: finished, console and PCO %s\n",
                    address_saved && serial_saved && files_saved ? "disabled" : "kept");
            if (address_saved && serial_saved && files_saved) {
                nv_set_cal(0);
                con_printat(1, 13, "Console and PCO disabled");
            }
            con_printat(1, 14, "Finished");
            con_printat(1, 15, "Please Power off phone");
            con_flush();
            *stop = 1;
            break;
        default:
            kprintf("ERROR!!!\n");
        }
    }
    return 0;
}

void assign_addresses_screen() {
    con_clear();
    con_printat(1, 2, "Waiting for Addresses");
    con_printat(1, 3, "Press any key to exit");
    con_flush();
    static volatile u8 stop;
    stop = 0;
    KernelThread* t =
        thr_create(nullptr, factory_assign_addresses, ptr_word(const_cast<u8*>(&stop)));
    if (is_error_ptr(t)) return;
    thr_joinable(t);
    thr_set_priority(t, kFactoryPriority);
    con_getkey();
    stop = 1;
    thr_join(t);
}

void show_addresses_screen() {
    con_clear();
    con_flush();
    con_printat(1, 2, "Addresses:");
    con_printat(1, 4, "BT MAC: 0x%llx", nv_get_btaddr());
    char imei[17];
    con_printat(1, 5, "IMEI: %s", gsm_read_imei(imei, sizeof imei) ? imei : "Unknown");
    char serial[128] = {};
    con_printat(1, 6, "Serial#: %s", nv_get_sernum(serial, sizeof serial) ? serial : "Unknown");
    char mf[MFDATA_TEXT] = {};
    con_printat(1, 7, "MF data: %s", mfdata_read(mf, sizeof mf) ? mf : "Unknown");
    con_flush();
    selftest_wait();
}
