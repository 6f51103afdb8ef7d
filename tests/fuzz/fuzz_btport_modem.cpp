// The modem service's RFCOMM callback under any sequence of a peer's connections, data,
// modem-status commands, sends and losses: the port is either idle or serves one device, each
// "OSAdd" is matched by one "OSDel", a second device is refused, and a loss of a link other
// than the served one changes nothing. An input is a run of 5-byte messages: kind, status,
// handle (2 bytes, little-endian), and a byte whose bit 0 makes RFCOMM fail an acceptance and
// whose rest is a data length taken from the input's tail.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bluetooth/btport.h"
#include "tests/fuzz/btport_modem_fakes.h"

namespace {

BluetoothPort* port() {
    static BluetoothPort* p = btport_create_modem("MODEM");
    if (!p || !modem_fakes.callback) abort();
    return p;
}

void check(const BluetoothPort* p, u16 served) {
    if (p->state != 0 && p->state != 2) abort();
    if (modem_fakes.adds - modem_fakes.dels != (p->state == 2 ? 1u : 0u)) abort();
    if (p->state == 2 && p->link_handle != served) abort();
    if (p->state == 0 && p->link_handle != p->service_handle) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BluetoothPort* p = port();
    // Each input starts from the registered, idle service.
    p->state = 0;
    p->link_handle = p->service_handle;
    p->modem_status = 0;
    modem_fakes.adds = modem_fakes.dels = 0;
    u16 served = 0;
    for (size_t at = 0; at + 5 <= size; at += 5) {
        const uint8_t* op = data + at;
        if (op[0] == RFCOMM_REGISTERED) continue; // only RFCOMM's own start sends it
        RfcommMessage m{};
        m.kind = op[0];
        m.status = op[1];
        m.handle = u16(op[2] | op[3] << 8);
        modem_fakes.accept_result = op[4] & 1;
        if (m.kind == RFCOMM_DATA) {
            size_t tail = size - (at + 5);
            m.length = u32(op[4] >> 1) < tail ? op[4] >> 1 : u32(tail);
            m.data = data + at + 5;
        }
        bool idle = p->state == 0;
        u16 before = p->link_handle;
        modem_fakes.callback(&m, modem_fakes.cookie);
        if (m.kind == RFCOMM_INCOMING && idle && p->state == 2) served = m.handle;
        if (m.kind == RFCOMM_INCOMING && !idle && p->link_handle != before) abort();
        if (m.kind == RFCOMM_DISCONNECTED && !idle && m.handle != served && p->state != 2)
            abort();
        check(p, served);
    }
    return 0;
}
