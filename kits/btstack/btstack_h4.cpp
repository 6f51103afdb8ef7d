// The stack's H4 driver: HCI packets with their indicator byte straight on the UART, sent in
// order while the sleep handshake lets them go; received packets from the port's H4 receive.
#include "bluetooth/port/diziv_port.h"
#include "kits/btstack/btstack.h"
#include "kits/btstack/btstack_internal.h"

namespace {

constexpr u32 kQueue = 8;
StackBuf* g_queue[kQueue]; // packets waiting, each without its indicator
u8 g_kind[kQueue];         // and the indicator each takes
u32 g_head, g_count;
H4Stats g_stats;

} // namespace

void btstack_h4_start() {
    while (g_count) {
        sb_free(g_queue[g_head]);
        g_head = (g_head + 1) % kQueue;
        g_count--;
    }
    g_stats = {};
    h4_sleep_reset();
    h4_rx_reset();
}

namespace {

bool queue(StackBuf* packet, u8 kind) {
    if (g_count == kQueue) return false;
    g_queue[(g_head + g_count) % kQueue] = packet;
    g_kind[(g_head + g_count) % kQueue] = kind;
    g_count++;
    btstack_note_work();
    return true;
}

} // namespace

bool btstack_h4_queue(StackBuf* command) {
    return queue(command, H4_COMMAND);
}

bool btstack_h4_queue_acl(StackBuf* packet) {
    // Commands keep room of their own: ACL data may fill the queue only up to the last slots.
    if (g_count + 2 >= kQueue) return false;
    return queue(packet, H4_ACL);
}

u32 btstack_h4_tx_step() {
    if (!h4_sleep_before_send(g_count == 0 && btstack_uart_idle())) return 0;
    if (!g_count || !h4_sleep_wake()) return 0;
    StackBuf* b = g_queue[g_head];
    u32 n = sb_chain_length(b);
    if (!btstack_uart_room(n + 1)) return 0; // later, when the staging has room
    u8 indicator = g_kind[g_head];
    btstack_uart_put(&indicator, 1);
    for (const StackBuf* p = b; p; p = word_ptr<StackBuf>(p->next))
        btstack_uart_put(sb_data(p), p->length);
    g_head = (g_head + 1) % kQueue;
    g_count--;
    sb_free(b);
    g_stats.sent++;
    return 1;
}

void btstack_h4_received(u8 kind, StackBuf* packet) {
    switch (kind) {
    case H4_EVENT:
        g_stats.events++;
        btstack_hci_event(packet);
        return;
    case H4_ACL:
        g_stats.acl++;
        btstack_acl_received(packet);
        return;
    case H4_SCO:
        g_stats.sco++;
        break;
    }
    sb_free(packet); // no link above HCI takes voice
}

void btstack_h4_restart() {
    g_stats.restarts++;
    h4_sleep_reset();
    diziv_uart_reopen();
    btstack_link_up();
}

void btstack_driver_error(u32 line) {
    g_stats.errors++;
    g_stats.last_error_line = line;
}

const H4Stats* btstack_h4_stats() {
    return &g_stats;
}
