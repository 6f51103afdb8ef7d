// The frame pool, the FCS, the transmit routine and the framer thread that reads the
// controller's frames into buffers and gives them to IrLAP.
#include "ruda/arm/crash/panic.h"
#include "ruda/omap/3.2/irda-730/irda.h"
#include "ruda/irda/irframe.h"
#include "ruda/irda/lap.h"
#include "ruda/port/errors/errors.h"

u16 irda_fatal_code;

namespace {

IrFrame g_pool[IRFRAME_POOL];
u32 g_free; // IrFrame
u8 g_free_count;
LockWord g_pool_lock;
IrdaStackCounters g_counters;

constexpr u16 fcs_entry(u32 i) {
    u16 v = u16(i);
    for (int bit = 0; bit < 8; bit++)
        v = (v & 1) ? u16((v >> 1) ^ 0x8408) : u16(v >> 1);
    return v;
}

struct FcsTable {
    u16 v[256];
    constexpr FcsTable() : v{} {
        for (u32 i = 0; i < 256; i++)
            v[i] = fcs_entry(i);
    }
};
constexpr FcsTable kFcs;

IrFrame* F(u32 w) {
    return word_ptr<IrFrame>(w);
}

bool in_pool(const IrFrame* f) {
    return f >= g_pool && f < g_pool + IRFRAME_POOL;
}

// Appends f to IrLAP's retransmission list once.
void keep_for_retransmission(IrFrame* f) {
    lock_acquire(&g_irlap.retransmit_lock);
    if (!(f->state & IRFRAME_ON_RETRANSMIT)) {
        f->state |= IRFRAME_ON_RETRANSMIT;
        f->next = 0;
        u32* link = &g_irlap.retransmit;
        while (*link)
            link = &F(*link)->next;
        *link = ptr_word(f);
    }
    lock_release(&g_irlap.retransmit_lock);
}

} // namespace

void irda_buf_init() {
    lock_acquire(&g_pool_lock);
    g_free = 0;
    for (u32 i = IRFRAME_POOL; i-- > 0;) {
        IrFrame& f = g_pool[i];
        f.mark = IRFRAME_MARK_FREE;
        f.state = IRFRAME_FREE;
        f.length = 0;
        f.next = g_free;
        g_free = ptr_word(&f);
    }
    g_free_count = IRFRAME_POOL;
    lock_release(&g_pool_lock);
}

IrFrame* irda_buf_alloc() {
    lock_acquire(&g_pool_lock);
    IrFrame* f = F(g_free);
    if (!f || f->mark != IRFRAME_MARK_FREE) {
        lock_release(&g_pool_lock);
        return nullptr;
    }
    g_free = f->next;
    g_free_count--;
    lock_release(&g_pool_lock);
    f->next = 0;
    f->length = 0;
    f->mark = IRFRAME_MARK_USED;
    f->state = IRFRAME_TAKEN;
    return f;
}

void irda_buf_free(IrFrame* f) {
    if (!f || !in_pool(f)) return;
    lock_acquire(&g_pool_lock);
    if (f->mark == IRFRAME_MARK_USED) {
        f->mark = IRFRAME_MARK_FREE;
        f->state = IRFRAME_FREE;
        f->next = g_free;
        g_free = ptr_word(f);
        g_free_count++;
    }
    lock_release(&g_pool_lock);
}

u32 irda_buf_free_count() {
    return g_free_count;
}

u16 irda_fcs(u16 fcs, const u8* data, u32 count) {
    for (u32 i = 0; i < count; i++)
        fcs = u16(kFcs.v[(fcs ^ data[i]) & 0xFF] ^ (fcs >> 8));
    return fcs;
}

void irda_finish(IrFrame* f, u32 length) {
    u16 fcs = u16(~irda_fcs(0xFFFF, f->data, length));
    f->data[length] = u8(fcs);
    f->data[length + 1] = u8(fcs >> 8);
    f->length = s16(length + 2);
}

void irda_send(IrFrame* f) {
    irda_writeframe(f->data, u32(f->length - 2));
    if (g_irlap.role == IRLAP_SECONDARY && f->data[IRF_CONTROL] == IRLAP_UA_FINAL)
        g_irlap.ua_sent = true;
    f->state |= IRFRAME_SENT;
    if (f->state & IRFRAME_KEEP)
        keep_for_retransmission(f);
    else
        irda_buf_free(f);
    if (g_irlap.state == IRLAP_QUERY) g_irlap.query_send_ms = irlap_ms();
}

void irda_set_rate(u32 rate) {
    irda_setparms(rate);
}

namespace {
volatile bool g_closing;
} // namespace

bool irda_stack_closing() {
    return g_closing;
}
void irda_stack_mark_closing(bool closing) {
    g_closing = closing;
}

u32 irda_framer_thread(u32) {
    static u8 buffer[IRDA_SLOT_BYTES + 2];
    while (!irda_stack_closing()) {
        u32 n = irda_readframe(buffer);
        if (is_error(n)) return 0;
        if (g_irlap.media_busy_watch) g_irlap.last_frame_ms = irlap_ms();
        if (n == 0 || n >= g_irlap.max_frame) {
            if (n) g_counters.framer_dropped++;
            continue;
        }
        IrFrame* f = irda_buf_alloc();
        if (!f) {
            // The peer holds the pool's buffers: drop the frame, IrLAP's retransmission brings it
            // again once buffers are back.
            g_counters.framer_no_buffer++;
            continue;
        }
        for (u32 i = 0; i < n; i++)
            f->data[i] = buffer[i];
        f->length = s16(n);
        f->state = (f->data[IRF_CONTROL] & 1) ? IRFRAME_RECEIVED : IRFRAME_I_RECEIVED;
        if (g_irlap.state == IRLAP_QUERY)
            g_irlap.query_receive_ms = u16(irlap_ms() - g_irlap.query_start_ms);
        bool xid_command = (f->data[IRF_CONTROL] & 0x0F) == 0x0F && (f->data[IRF_ADDRESS] & 1);
        if (g_irlap.role == IRLAP_SECONDARY && n >= 2 && xid_command)
            irlap_xid_responder(f);
        else
            irlap_input(f);
    }
    return 0;
}

IrdaStackCounters irda_stack_counters() {
    return g_counters;
}

__attribute__((noinline)) void irda_fatal_hook() {}

void irda_fatal(u16 code, const char* file, int line) {
    irda_fatal_code = code;
    irda_fatal_hook();
    g_irlap.link_reason = IRLAP_REASON_FATAL;
    panic(file, line, "IRDA FATAL: %d", code);
}
