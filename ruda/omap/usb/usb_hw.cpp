#include "ruda/omap/usb/usb_hw.h"

#include "ruda/arm/regs.h"
#include "ruda/omap/board/devregs.h"

namespace {

u32 base() { // 0xFFFB4000
    return dev_base(DEV_USB);
}

} // namespace

u32 usb_rd(u32 reg) {
    return reg_read16(base() + reg);
}

void usb_wr(u32 reg, u32 value) {
    reg_write16(base() + reg, u16(value));
}

void usb_select(u32 ep, bool in) {
    usb_wr(USB_EP_NUM, (ep & 0xF) | (in ? USB_EP_DIR_IN : 0) | USB_EP_SEL);
}

void usb_select_setup() {
    usb_wr(USB_EP_NUM, USB_EP_SETUP_SEL | USB_EP_SEL);
}

void usb_deselect() {
    usb_wr(USB_EP_NUM, 0);
}

void usb_fifo_write(const u8* data, u32 count) {
    u32 i = 0;
    for (; i + 1 < count; i += 2)
        usb_wr(USB_DATA, u32(data[i]) | u32(data[i + 1]) << 8);
    if (i < count) reg_write8(base() + USB_DATA, data[i]);
}

void usb_fifo_read(u8* buffer, u32 count) {
    u32 i = 0;
    for (; i + 1 < count; i += 2) {
        u32 v = usb_rd(USB_DATA);
        if (buffer) buffer[i] = u8(v), buffer[i + 1] = u8(v >> 8);
    }
    if (i < count) {
        u8 v = reg_read8(base() + USB_DATA);
        if (buffer) buffer[i] = v;
    }
}

void usb_ctrl(u32 command) {
    usb_wr(USB_CTRL, command);
}

u32 usb_ep_config_word(u32 fifo_offset, u32 size_code, bool double_buffer) {
    return fifo_offset / 8 | size_code << 12 | USB_EPCFG_VALID |
           (double_buffer ? USB_EPCFG_DOUBLE : 0);
}

void usb_ep_configure(u32 ep, bool in, u32 word) {
    usb_wr((in ? USB_EP_TX_CFG : USB_EP_RX_CFG) + 4 * ep, word);
}

void usb_ep_clear_all() {
    for (u32 ep = 0; ep < 16; ep++) {
        usb_ep_configure(ep, false, 0);
        usb_ep_configure(ep, true, 0);
    }
}

void usb_ep_halt_clear(u32 ep, bool in) {
    usb_select(ep, in);
    usb_ctrl(USB_CTRL_CLR_HALT | (in ? 0 : USB_CTRL_FIFO_EN));
    usb_deselect();
}

void usb_ep_halt_set(u32 ep, bool in) {
    usb_select(ep, in);
    usb_ctrl(USB_CTRL_SET_HALT);
    usb_deselect();
}

void usb_ep_rx_reset(u32 ep) {
    usb_select(ep, false);
    usb_ctrl(USB_CTRL_CLR_EP);
    usb_ctrl(USB_CTRL_FIFO_EN);
    usb_deselect();
}
