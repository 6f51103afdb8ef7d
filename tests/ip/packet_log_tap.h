// For tests linked with -Wl,--wrap=_Z16ether_log_packetP9NetworkIfPKhjS2_j: every packet the
// stack logs is kept as a copy (the pseudo header in front, the interface set) for the test.
#pragma once

#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/ip/netif.h"
#include "ruda/port/board/ticks.h"
#include "ruda/port/time/timer.h"

namespace log_tap {

inline PacketQueue* queue() {
    static PacketQueue q;
    static bool ready;
    if (!ready) {
        ready = true;
        pktq_init(&q, NETIF_QUEUE_SLOTS);
        q.semaphore = ptr_word(sem_create());
    }
    return &q;
}

// Waits up to ms for the next kept copy (data at its header); null when none came.
inline Netbuf* next(u32 ms) {
    for (u32 waited = 0;; waited++) {
        Netbuf* b = pktq_get(queue(), 0);
        if (b && !is_error_ptr(b)) return b;
        if (waited >= ms) return nullptr;
        sleep_ticks(TICKS_PER_MS);
    }
}

} // namespace log_tap

void __real__Z16ether_log_packetP9NetworkIfPKhjS2_j(NetworkIf*, const u8*, u32, const u8*, u32);

extern "C" void __wrap__Z16ether_log_packetP9NetworkIfPKhjS2_j(NetworkIf* ifc, const u8* data,
                                                               u32 length, const u8* header,
                                                               u32 header_length) {
    Netbuf* b = netbuf_alloc();
    if (!b) return;
    b->data = ptr_word(b->payload); // a whole frame of 1514 bytes fits
    u32 room = NETBUF_PAYLOAD;
    if (header_length > room) header_length = room;
    if (length > room - header_length) length = room - header_length;
    memcpy(netbuf_data(b), header, header_length);
    memcpy(netbuf_data(b) + header_length, data, length);
    b->length = s32(header_length + length);
    b->interface = ptr_word(ifc);
    if (!pktq_put(log_tap::queue(), b)) netbuf_free(b);
}
