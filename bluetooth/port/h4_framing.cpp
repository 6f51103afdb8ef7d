// The H4 receive machine.
#include "bluetooth/port/h4_framing.h"

namespace {

// Header length of a kind; 0 for a byte that is no indicator the host receives.
u8 header_length(u8 kind) {
    switch (kind) {
    case H4_ACL:
        return 4; // handle and flags, 16-bit length
    case H4_SCO:
        return 3; // handle and flags, 8-bit length
    case H4_EVENT:
        return 2; // code, 8-bit length
    default:
        return 0;
    }
}

u32 payload_length(u8 kind, const u8* h) {
    if (kind == H4_ACL) return u32(h[2] | h[3] << 8);
    return kind == H4_SCO ? h[2] : h[1];
}

void finish(H4Receiver* r) {
    void* packet = r->packet;
    u32 size = r->header_length + r->length;
    bool hardware_error = r->kind == H4_EVENT && r->header[0] == H4_HARDWARE_ERROR;
    r->state = 0;
    r->packet = nullptr;
    r->data = nullptr;
    if (hardware_error) {
        r->ops->discard(r->ctx, packet);
        r->ops->restart(r->ctx);
        return;
    }
    r->ops->deliver(r->ctx, r->kind, packet, size);
}

void header_done(H4Receiver* r) {
    r->length = payload_length(r->kind, r->header);
    r->have = 0;
    u32 size = r->header_length + r->length;
    r->data = r->ops->alloc(r->ctx, r->kind, size, &r->packet);
    if (!r->data) {
        r->ops->error(r->ctx, __LINE__);
        r->packet = nullptr;
        r->state = r->length ? 3 : 0; // the payload is read past, never taken for indicators
        return;
    }
    for (u32 i = 0; i < r->header_length; i++)
        r->data[i] = r->header[i];
    r->state = 2;
    if (!r->length) finish(r);
}

} // namespace

void h4_rx_init(H4Receiver* r, const H4RxOps* ops, void* ctx) {
    *r = {};
    r->ops = ops;
    r->ctx = ctx;
}

void h4_rx_abort(H4Receiver* r) {
    if (r->packet) r->ops->discard(r->ctx, r->packet);
    r->packet = nullptr;
    r->data = nullptr;
    r->state = 0;
}

void h4_rx_input(H4Receiver* r, const u8* p, u32 n) {
    for (u32 i = 0; i < n; i++) {
        u8 b = p[i];
        switch (r->state) {
        case 0:
            r->header_length = header_length(b);
            if (!r->header_length) {
                if (!r->ops->sleep_byte(r->ctx, b)) r->ops->error(r->ctx, __LINE__);
                break;
            }
            r->kind = b;
            r->header_have = 0;
            r->state = 1;
            break;
        case 1:
            r->header[r->header_have++] = b;
            if (r->header_have == r->header_length) header_done(r);
            break;
        case 2: {
            u32 run = r->length - r->have;
            if (run > n - i) run = n - i;
            for (u32 k = 0; k < run; k++)
                r->data[r->header_length + r->have + k] = p[i + k];
            r->have += run;
            i += run - 1;
            if (r->have == r->length) finish(r);
            break;
        }
        case 3:
            if (++r->have == r->length) r->state = 0;
            break;
        }
    }
}
