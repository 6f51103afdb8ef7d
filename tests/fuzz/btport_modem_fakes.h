// What the modem service's fuzz fakes record (btport_modem_fakes.cpp).
#pragma once

#include "kits/btstack/rfcomm/rfcomm.h"

struct ModemFakes {
    RfcommCallback callback; // the service's RFCOMM callback, once registered
    u32 cookie;
    u32 accept_result; // what rfcomm_accept answers an acceptance
    u32 accepts;
    u16 last_accepted;
    u8 signals_sent;
    u32 adds, dels; // "OSAdd" and "OSDel" posted
    u32 events;     // port events
};
extern ModemFakes modem_fakes;
