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
u32 btstack_bcsp_room();  // reliable packets the BCSP link's queue takes now

// The H4 driver.
void btstack_h4_start();
bool btstack_h4_queue(StackBuf* command); // takes it when true
bool btstack_h4_queue_acl(StackBuf* packet);

namespace hci {
struct Event;
}
void btstack_discovery_event(const hci::Event& e); // inquiry and name events
void btstack_discovery_reset();
void btstack_links_event(const hci::Event& e); // connection and security events
void btstack_links_reset();
// SCO links (btstack_sco): true when the event was about one.
bool btstack_sco_event(const hci::Event& e);
void btstack_sco_reset();
void btstack_sco_link_down(const u8* address);      // the ACL link to the address went
void btstack_sco_received(StackBuf* packet);        // takes the packet
bool btstack_link_address(u16 handle, u8* address); // false for no link of that handle
// BT_AUTHORIZE to the link handler for a PSM (service 0) or an RFCOMM channel (service 1).
void btstack_link_authorize_request(const u8* address, u8 service, u16 channel);

// ACL data (btstack_acl): packets from either driver, the controller's completed packets, the
// transmit step of the scheduler, and links going down.
void btstack_acl_received(StackBuf* packet); // takes the packet
void btstack_acl_completed(const hci::Event& e);
void btstack_acl_pump();
void btstack_acl_reset();
void btstack_acl_link_down(u16 handle);

// L2CAP (l2cap/l2cap.cpp): whole frames from the ACL layer and the links under the channels.
void l2cap_frame_received(u16 handle, const u8* frame, u32 n); // the frame stays the caller's
void l2cap_link_up(u16 handle, const u8* address);
void l2cap_link_down(u16 handle);
void l2cap_link_failed(const u8* address, u8 status); // an outgoing link did not come up
void l2cap_auth_done(const u8* address, bool ok);
void l2cap_reset();

// RFCOMM (rfcomm/rfcomm.cpp).
void rfcomm_reset();
void rfcomm_auth_done(const u8* address, bool ok);

// SDP (sdp/).
void sdp_server_reset();
void sdp_client_reset();
