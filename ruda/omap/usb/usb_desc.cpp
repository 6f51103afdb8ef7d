// The descriptor sets, written out at each start with the string indexes of that start.
#include "ruda/omap/usb/usb_desc.h"

#include <string.h>

#include <initializer_list>

u8 usb_device_desc[18];
u8 usb_config_desc[2][USB_CONFIG_TOTAL];
u8 usbdbg_device_desc[18];
u8 usbdbg_config_desc[USB_DBG_CONFIG_TOTAL];

namespace {

// Appends descriptors to a buffer.
struct Writer {
    u8* at;
    void bytes(std::initializer_list<u32> list) {
        for (u32 b : list)
            *at++ = u8(b);
    }
    void interface(u32 number, u32 alt, u32 endpoints, u32 cls, u32 sub, u32 proto, u32 str) {
        bytes({9, 4, number, alt, endpoints, cls, sub, proto, str});
    }
    void endpoint(u32 address, u32 type, u32 size, u32 interval) {
        bytes({7, 5, address, type, size & 0xFF, size >> 8, interval});
    }
    void header() { bytes({5, 0x24, 0x00, 0x10, 0x01}); }
    void unite(u32 master, u32 slave) { bytes({5, 0x24, 0x06, master, slave}); }
    void acm(u32 data_interface) {
        bytes({5, 0x24, 0x01, 3, data_interface}); // call management
        bytes({4, 0x24, 0x02, 6});                 // ACM capabilities
    }
};

constexpr u32 kBulk = 2, kInterrupt = 3;

void device(u8* d, u32 manufacturer, u32 product, u32 serial, u32 configurations) {
    const u8 v[18] = {18,
                      1,
                      0x10,
                      0x01,
                      2,
                      0,
                      0,
                      8,
                      u8(USB_VENDOR_ID),
                      u8(USB_VENDOR_ID >> 8),
                      u8(USB_PRODUCT_ID),
                      u8(USB_PRODUCT_ID >> 8),
                      0x00,
                      0x01,
                      u8(manufacturer),
                      u8(product),
                      u8(serial),
                      u8(configurations)};
    memcpy(d, v, 18);
}

s32 add_hex(u64 value, u32 digits) {
    static const char kHex[] = "0123456789ABCDEF";
    u16 text[16];
    for (u32 i = 0; i < digits; i++)
        text[i] = u16(kHex[(value >> (4 * (digits - 1 - i))) & 0xF]);
    return usb_string_add(text, digits);
}

} // namespace

void usb_descriptors_start(u64 die_id, const u8 host_mac[6]) {
    usb_strings_reset();
    s32 manufacturer = usb_string_add_ascii("Ostrane");
    s32 product = usb_string_add_ascii("Tarvex mobile device");
    s32 serial = add_hex(die_id, 16);
    device(usb_device_desc, u32(manufacturer), u32(product), u32(serial), 2);
    s32 config = usb_string_add_ascii("CDC-WMC");
    static const char* const kNames[9] = {
        "Ethernet Control", "Ethernet Data", "Serial Control",
        "Serial Data",      "OBEX Control",  "OBEX Data",
        "Console Control",  "Console Data",  "Mass Storage - Bulk Only Transport"};
    u32 s[9];
    for (u32 i = 0; i < 9; i++)
        s[i] = u32(usb_string_add_ascii(kNames[i]));
    u64 mac = 0;
    for (u32 i = 0; i < 6; i++)
        mac = mac << 8 | host_mac[i];
    u32 mac_string = u32(add_hex(mac, 12));

    Writer w{usb_config_desc[0]};
    w.bytes({9, 2, USB_CONFIG_TOTAL & 0xFF, USB_CONFIG_TOTAL >> 8, 9, 1, u32(config), 0x80, 250});
    w.interface(0, 0, 1, 2, 6, 0, s[0]);
    w.header();
    w.unite(0, 1);
    w.bytes({13, 0x24, 0x0F, mac_string, 0, 0, 0, 0, 1514 & 0xFF, 1514 >> 8, 0, 0, 0});
    w.endpoint(0x85, kInterrupt, 16, 64);
    w.interface(1, 0, 0, 10, 0, 0, 0);
    w.interface(1, 1, 2, 10, 0, 0, s[1]);
    w.endpoint(0x81, kBulk, 64, 0);
    w.endpoint(0x02, kBulk, 64, 0);
    w.interface(2, 0, 1, 2, 2, 1, s[2]);
    w.header();
    w.acm(3);
    w.unite(2, 3);
    w.endpoint(0x8A, kInterrupt, 16, 64);
    w.interface(3, 0, 2, 10, 0, 0, s[3]);
    w.endpoint(0x86, kBulk, 64, 0);
    w.endpoint(0x07, kBulk, 64, 0);
    w.interface(4, 0, 0, 2, 11, 0, s[4]);
    w.header();
    w.bytes({5, 0x24, 0x15, 0x00, 0x01}); // OBEX functional descriptor, version 1.00
    w.unite(4, 5);
    w.interface(5, 0, 0, 10, 0, 0, 0);
    w.interface(5, 1, 2, 10, 0, 0, s[5]);
    w.endpoint(0x83, kBulk, 64, 0);
    w.endpoint(0x04, kBulk, 64, 0);
    w.interface(6, 0, 1, 2, 2, 1, s[6]);
    w.header();
    w.acm(7);
    w.unite(6, 7);
    w.endpoint(0x8F, kInterrupt, 16, 64);
    w.interface(7, 0, 2, 10, 0, 0, s[7]);
    w.endpoint(0x88, kBulk, 64, 0);
    w.endpoint(0x09, kBulk, 64, 0);
    w.interface(8, 0, 2, 8, 6, 0x50, s[8]);
    w.endpoint(0x8B, kBulk, 64, 0);
    w.endpoint(0x0C, kBulk, 64, 0);

    memcpy(usb_config_desc[1], usb_config_desc[0], USB_CONFIG_TOTAL);
    usb_config_desc[1][5] = 2;
    usb_config_desc[1][8] = 50;
}

void usb_config_power(u32 pattern) {
    if (pattern == 1) {
        usb_config_desc[0][8] = 50;
        usb_config_desc[1][8] = 250;
    } else if (pattern == 2) {
        usb_config_desc[0][8] = 250;
        usb_config_desc[1][8] = 50;
    }
}

void usbdbg_descriptors_start() {
    usb_strings_reset();
    s32 manufacturer = usb_string_add_ascii("Ostrane");
    s32 product = usb_string_add_ascii("Tarvex mobile device");
    s32 serial = usb_string_add_ascii("000064656275670a");
    s32 config = usb_string_add_ascii("Kernel Debug");
    s32 control = usb_string_add_ascii("Control");
    s32 data = usb_string_add_ascii("Data");
    device(usbdbg_device_desc, u32(manufacturer), u32(product), u32(serial), 1);
    Writer w{usbdbg_config_desc};
    w.bytes({9, 2, USB_DBG_CONFIG_TOTAL, 0, 2, 1, u32(config), 0xC0, 1});
    w.interface(0, 0, 1, 2, 2, 1, u32(control));
    w.header();
    w.acm(1);
    w.unite(0, 1);
    w.endpoint(0x8F, kInterrupt, 16, 64);
    w.interface(1, 0, 2, 10, 0, 0, u32(data));
    w.endpoint(0x88, kBulk, 64, 0);
    w.endpoint(0x09, kBulk, 64, 0);
}
