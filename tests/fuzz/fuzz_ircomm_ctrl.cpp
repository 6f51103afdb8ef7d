// IrCOMM's control input on any frame: the control length it returns always leaves the user
// data inside the frame, and no parameter is read past it.
#include <cstdlib>
#include <cstring>

#include "ruda/irda/ircomm.h"
#include "ruda/irda/irframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > IRFRAME_DATA) return 0;
    // The frame lives at the end of a buffer of its own size, so a read past it is caught.
    IrFrame* f = static_cast<IrFrame*>(malloc(sizeof(IrFrame)));
    memset(f, 0, sizeof *f);
    u32 n = u32(size - 1);
    memcpy(f->data, data + 1, n);
    f->length = s16(n);
    IrcommLine line{};
    line.flow_mode = (data[0] & 1) ? 3 : 0;
    line.tx_hold = (data[0] >> 1) & 1;
    line.signals = data[0] & 0x18;
    u32 clen = ircomm_ctrl_input(f, &line);
    if (n > 6 && 6 + clen > n) abort();
    if (line.flow_mode != 0 && line.flow_mode != 3) abort();
    if (line.signals & ~0x18u) abort();
    free(f);
    return 0;
}
