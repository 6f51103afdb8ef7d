// OBEX's channels over the host stack's RFCOMM and SDP: the ObexRfcommOps table that the
// Bluetooth transport of OBEX uses, with its service records and an OBEX Bluetooth thread. The
// stack's callbacks only note what happened; the thread hands it to the OBEX records outside the
// stack's monitor, because the OBEX locks come before that monitor.
#pragma once

#include "ruda/port/int_types.h"

// Installs the table (once the stack runs): true when it is in place.
bool obex_rfcomm_install();

// The service record of a server kind's service class argument (1 Object Push, 2 File
// Transfer, 8 IrMC synchronisation) on an RFCOMM channel, as an SDP attribute list; its length,
// 0 for an unknown class or a list that does not fit.
u32 obex_rfcomm_record(u32 service_class, u8 channel, const u8* extra, u32 extra_length, u8* out,
                       u32 size);

// The RFCOMM channel (1 to 30) in the protocol list of one record's attribute list as a peer's
// SDP server sent it; 0 when it holds none.
u8 obex_sdp_channel(const u8* list, u32 n);

struct ObexRfcommStats {
    u32 notes_dropped; // stack callbacks that found the note ring full
    u32 send_timeouts; // sends that found no room for 20 s
};
const ObexRfcommStats* obex_rfcomm_stats();
