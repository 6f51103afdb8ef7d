// Between the stack's own files.
#pragma once

void btstack_link_start();
void btstack_link_up();

struct StackBuf;
void btstack_hci_event(StackBuf* chain); // an HCI event from either driver
void btstack_note_work();                // queued work: the scheduler runs again soon

// The staged output into the UART's transmit ring.
bool btstack_uart_room(u32 n);
void btstack_uart_put(const u8* p, u32 n);
bool btstack_uart_idle(); // nothing staged

// The H4 driver.
void btstack_h4_start();
bool btstack_h4_queue(StackBuf* command); // takes it when true

namespace hci {
struct Event;
}
void btstack_discovery_event(const hci::Event& e); // inquiry and name events
void btstack_discovery_reset();
void btstack_links_event(const hci::Event& e); // connection and security events
void btstack_links_reset();
