// The PPP link: HDLC-like framing with FCS-16 and escape maps, the LCP and IPCP option machines
// with their phases, PAP and CHAP-MD5 toward the peer, link-quality reports, the protocol timer,
// the idle hang-up and the four threads of an open link. A PppIf is a NetworkIf of the stack.
#pragma once

#include "ruda/ip/netif.h"
#include "ruda/port/types.h"

constexpr u32 PPP_IP = 0x0021, PPP_VJC = 0x002D, PPP_VJU = 0x002F, PPP_IPCP = 0x8021,
              PPP_LCP = 0xC021, PPP_PAP = 0xC023, PPP_LQR = 0xC025, PPP_CHAP = 0xC223;
constexpr u32 PPP_KIND = 10;
constexpr s32 PPP_THREAD_PRIORITY = 19;
constexpr u32 PPP_MAX_COUNTED = 1512; // bytes after the header of one received frame
constexpr u32 PPP_HEADROOM = 4;       // in front of the information field of every buffer
constexpr u32 PPP_MAX_MTU = 2000;     // the largest information field sent
// An escaped frame of the largest MTU: both flags, every byte of header, information and FCS
// escaped.
constexpr u32 PPP_TX_FRAME = 2 + 2 * (4 + PPP_MAX_MTU + 2);
constexpr u32 PPP_RETRIES = 10;
constexpr u64 PPP_TICK = 19500000; // the protocol timer: 3000 ms
constexpr u32 PPP_CHAP_MD5 = 5;
// Flags of a PppCtl's negotiated word.
constexpr u32 PPP_NEG_PFC = 1u << 7, PPP_NEG_ACFC = 1u << 8;

enum PppPhase : u32 { Pdead, Plink, Pauth, Pnet, Pterm, Prestart };
enum PppState : u8 { Sclosed, Sclosing, Sreqsent, Sackrcvd, Sacksent, Sopened };
enum PppCode : u8 {
    CONFREQ = 1,
    CONFACK,
    CONFNAK,
    CONFREJ,
    TERMREQ,
    TERMACK,
    CODEREJ,
    PROTOREJ,
    ECHOREQ,
    ECHOREP
};

struct PppCtl {
    u32 protocol;
    s32 retry;
    u32 negotiated;
    u32 request_mask; // bit n: option n still asked for (IPCP: bit 4 option 129, bit 5 option 131)
    u8 id;
    u8 request_id; // outstanding Configure-Request, 0xFF none
    u8 term_id;
    u8 peer_id; // the peer's last Configure-Request, 0xFF none
    u8 state;
    u8 pad[3];
};

// What a serial port record begins with (the serial-port call set of "uart.h").
struct PppSerialPort {
    u32 read_op;  // u32 (*)(PppSerialPort*, void*, u32): count or an ErrorCode
    u32 write_op; // u32 (*)(PppSerialPort*, const void*, u32): count taken or an ErrorCode
    u32 control_op;
    char name[12];
};

struct PppLqr {
    u32 period, countdown;
    u32 in_lqrs, in_frames, in_octets, in_errors;
    u32 out_lqrs, out_frames, out_octets;
    u32 peer_out_lqrs, peer_out_packets, peer_out_octets;
    u32 snap_lqrs, snap_frames, snap_octets, snap_errors;
};

struct PppIf {
    NetworkIf base;
    u32 port; // PppSerialPort
    LockWord state_lock;
    volatile u32 running;
    u32 open_word;
    u32 address_fixed;
    u32 peer_address;
    LockWord output_lock;
    u32 rcv_thread, xmt_thread, timer_thread, hangup_thread;
    u32 hangup_ms;
    u32 hangup_timer; // KernelTimer
    u32 magic;
    u32 rx_map, tx_map;
    u32 phase;
    PppCtl lcp, ipcp;
    char secret[64];
    char user[32];
    u16 mtu, mru;
    u32 pap_selected, pap_id;
    PppLqr lq;
    // The link's own bookkeeping after the record's fields.
    u32 chap_selected; // the acknowledged LCP request named CHAP with MD5
    u32 auth_refusals; // PAP Authenticate-Naks since the last start of LCP
    u32 req_period;    // report period of the Configure-Request being answered
    u8 rx_chunk[64];   // bytes read from the port and not yet taken by getframe
    u32 rx_pos, rx_len;
    u32 live_threads; // link threads started and not yet ended
    u8 tx_frame[PPP_TX_FRAME]; // the escaped frame being written, under the output lock
};

PppIf* ppp_attach(PppSerialPort* port);
PppIf* ppp_late_attach(const char* name, u32 kind);
void ppp_detach(PppIf* p);
u32 pppopen(PppIf* p, u32, u32, u32 mru, u32 open_word, const char* user, const char* secret);
u32 pppclose(PppIf* p);
void ppp_stop(PppIf* p);
void ppp_set_autohangup(PppIf* p, u32 seconds);

// The link's steps (for its own files and the tests).
u16 ppp_fcs(u16 fcs, const u8* data, u32 length);
void putframe(PppIf* p, u32 protocol, const u8* info, u32 length);
// Collects one good frame into b (data at its information field, length set): its protocol, or
// -1 when the port failed or the link stopped.
s32 getframe(PppIf* p, Netbuf* b);
// Handles one good frame; 1 when b was handed on (IP), else the caller still owns it.
u32 ppp_dispatch(PppIf* p, Netbuf* b, u32 protocol);
void rcv(PppIf* p, PppCtl* m, Netbuf* b);
void setphase(PppIf* p, u32 phase);
void newstate(PppIf* p, PppCtl* m, u32 state);
void pstart(PppIf* p, PppCtl* m);
void sendconfreq(PppIf* p, PppCtl* m, u32 new_id);
void sendtermreq(PppIf* p, PppCtl* m);
void ptimer(PppIf* p, PppCtl* m);
void ppp_tick(PppIf* p); // one protocol-timer tick, the state lock held
void printopts(PppCtl* m, const u8* packet, u32 length);
void deactivate_lk(PppIf* p);
void autohangup_restart(PppIf* p);
void ppp_terminate_lk(PppIf* p); // the orderly close's first step, the state lock held
// Part of authentication and link quality.
void sendpapreq(PppIf* p);
void ppp_pap_input(PppIf* p, Netbuf* b);
void ppp_chap_input(PppIf* p, Netbuf* b);
void ppp_lqr_input(PppIf* p, Netbuf* b);
void sendlqr(PppIf* p);
void ppp_lqr_tick(PppIf* p);
// A buffer for an outgoing packet, the information field PPP_HEADROOM bytes into the payload.
Netbuf* ppp_packet_buffer();
const char* ppp_phase_name(u32 phase);
const char* ppp_state_name(u32 state);
