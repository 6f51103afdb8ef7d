// Mass-storage command blocks from a host: any packet is checked, planned and answered without
// moving more than the host allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "ruda/omap/usb/storage/usbms_bot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    UsbmsCbw c;
    if (!usbms_cbw_parse(data, u32(size > 0xFFFFFFFFu ? 0 : size), &c)) return 0;
    UsbmsPlan plan = usbms_plan(c, usbms_intent(c));
    if (plan.move > c.length || plan.move + plan.residue > c.length) abort();
    if (plan.status != USBMS_PASSED && plan.status != USBMS_PHASE_ERROR) abort();
    u8 csw[USBMS_CSW_SIZE];
    usbms_csw_build(c.tag, plan.residue, plan.status, csw);
    return 0;
}
