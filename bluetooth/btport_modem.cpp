// The modem service: the Bluetooth serial port made and registered on an RFCOMM server channel
// with its SDP record, the stack's messages for it, and the start of the serial profiles.
#include <string.h>

#include "bluetooth/btport.h"
#include "bluetooth/bt_start.h"
#include "bluetooth/port/diziv_port.h"
#include "bluetooth/profile.h"
#include "kits/btstack/rfcomm/rfcomm.h"
#include "kits/btstack/sdp/sdp.h"
#include "ruda/arm/cpu.h"
#include "ruda/arm/sync/sem.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/print/print.h"
#include "ruda/port/queue/osevent.h"

namespace {

BluetoothPort* g_modem;

enum : u8 {
    kRegistered = 0,
    kDeregistered = 1,
    kSendComplete = 2,
    kConnectRequest = 3,
    kDisconnected = 4,
    kData = 5,
    kModemStatus = 6,
    kParameterRequest = 7,
};

// Our V.24 signals to the peer: ready to communicate (DSR), ready to receive (CTS); ring and
// data valid (carrier) start off.
constexpr u8 kRtc = 0x04, kRtr = 0x08, kIc = 0x40, kDv = 0x80;

Semaphore* sem(u32 w) {
    return word_ptr<Semaphore>(w);
}

// Every reader waiting on the receive semaphore.
void wake_readers(BluetoothPort* p) {
    Semaphore* s = sem(p->rx_sem);
    while (s->count < 0)
        sem_signal_noyield(s);
}

// The peer's V.24 byte as the port's modem-status byte: bit 0 CTS (ready to receive), bits 2
// and 3 DSR and DTR (ready to communicate), bit 4 ring, bit 5 carrier (data valid).
u8 status_of_v24(u8 v) {
    u8 s = 0;
    if (v & kRtr) s |= 0x01;
    if (v & kRtc) s |= 0x0C;
    if (v & kIc) s |= 0x10;
    if (v & kDv) s |= 0x20;
    return s;
}

void send_signals(BluetoothPort* p, u32 carrier) {
    p->signals = u8(carrier ? p->signals | kDv : p->signals & ~kDv);
    if (p->state == 2) rfcomm_modem_status(p->link_handle, p->signals);
}

void modem_status(BluetoothPort* p, u8 status) {
    u8 changed = u8(status ^ p->modem_status);
    if (changed & 0x01) btport_event(p, 3, status & 0x01);
    if (changed & 0x04) btport_event(p, 4, (status >> 2) & 1);
    if (changed & 0x08) {
        btport_event(p, 4, (status >> 3) & 1);
        if (!(status & 0x08)) send_signals(p, 0);
    }
    if (changed & 0x10) btport_event(p, 5, (status >> 4) & 1);
    if (changed & 0x20) btport_event(p, 6, (status >> 5) & 1);
    p->modem_status = status;
}

// The stack's RFCOMM messages for the modem channel, as the service's message codes.
void rfcomm_event(const RfcommMessage* m, u32 cookie) {
    auto* p = word_ptr<BluetoothPort>(cookie);
    u8 message[8] = {};
    message[2] = u8(m->handle);
    message[3] = u8(m->handle >> 8);
    switch (m->kind) {
    case RFCOMM_REGISTERED: {
        if (m->status) {
            p->channel = 0;
            sem_signal_noyield(sem(p->op_sem));
            return;
        }
        p->channel = m->channel;
        u8 record[160];
        u32 n = btport_dun_record(m->channel, p->name, record, sizeof record);
        u32 handle = 0;
        if (!n || sdp_add_record(record, n, &handle) != 0) {
            kprintf("bt: the modem service has no SDP record\n");
            handle = 0;
        }
        p->sdp_record = handle;
        message[0] = kRegistered;
        message[2] = m->channel;
        message[3] = 0;
        break;
    }
    case RFCOMM_INCOMING:
        message[0] = kConnectRequest;
        break;
    case RFCOMM_DISCONNECTED:
        if (p->state != 2 || m->handle != p->link_handle) return; // a refused second link
        message[0] = kDisconnected;
        break;
    case RFCOMM_DATA:
        message[0] = kData;
        break;
    case RFCOMM_SENT:
        message[0] = kSendComplete;
        break;
    case RFCOMM_MODEM:
        message[0] = kModemStatus;
        message[4] = status_of_v24(m->status);
        break;
    default:
        return;
    }
    btport_modem_event(p, message, sizeof message);
}

} // namespace

void btport_modem_event(BluetoothPort* p, const u8* message, u32 length) {
    if (!p || !message || length < 5) return;
    diziv_enter();
    u16 handle = u16(message[2] | message[3] << 8);
    switch (message[0]) {
    case kRegistered:
        p->service_handle = handle;
        p->link_handle = handle;
        p->state = 0;
        p->signals = kRtc | kRtr; // tags 0x12 and 0x14 on, 0x17 and 0x16 off
        sem_signal_noyield(sem(p->op_sem));
        break;
    case kDeregistered:
        p->state = 0;
        p->service_handle = 0;
        sem_signal_noyield(sem(p->op_sem));
        break;
    case kSendComplete:
        sem_signal_noyield(sem(p->tx_sem));
        break;
    case kConnectRequest:
        // One remote device at a time: a second connection is refused.
        if (p->state == 2 || rfcomm_accept(handle, true) != 0) {
            if (p->state == 2) rfcomm_accept(handle, false);
            break;
        }
        p->link_handle = handle;
        p->state = 2;
        osEventPost("BluetoothDUNPort", "OSAdd", int(ptr_word(p)));
        modem_status(p, u8(p->modem_status | 0x0C));
        send_signals(p, 0);
        break;
    case kDisconnected:
        send_signals(p, 0);
        p->state = 0;
        p->link_losses++;
        p->link_handle = p->service_handle;
        osEventPost("BluetoothDUNPort", "OSDel", int(ptr_word(p)));
        sem_signal_noyield(sem(p->op_sem));
        // A writer waiting for its send and readers waiting for data learn of the loss now.
        sem_signal_noyield(sem(p->tx_sem));
        wake_readers(p);
        break;
    case kData:
        btport_event(p, 1, 1);
        wake_readers(p);
        break;
    case kModemStatus:
        modem_status(p, message[4]);
        break;
    case kParameterRequest:
        break; // RFCOMM answers port negotiations itself
    default:
        break;
    }
    diziv_exit();
}

BluetoothPort* btport_create_modem(const char* name) {
    if (!btstack_running() || !name) return nullptr;
    auto* p = static_cast<BluetoothPort*>(emallocz(sizeof(BluetoothPort)));
    if (!p || is_error_ptr(p)) return nullptr;
    p->read_op = ptr_word(reinterpret_cast<void*>(&btport_read));
    p->write_op = ptr_word(reinterpret_cast<void*>(&btport_write));
    p->control_op = ptr_word(reinterpret_cast<void*>(&btport_control));
    Semaphore* op = sem_create();
    Semaphore* rx = sem_create();
    Semaphore* tx = sem_create();
    KernelTimer* timer = rx && !is_error_ptr(rx) ? timer_create(rx) : nullptr;
    if (!op || is_error_ptr(op) || !rx || is_error_ptr(rx) || !tx || is_error_ptr(tx) || !timer ||
        is_error_ptr(timer)) {
        if (timer && !is_error_ptr(timer)) timer_destroy(timer);
        if (op && !is_error_ptr(op)) sem_destroy(op);
        if (rx && !is_error_ptr(rx)) sem_destroy(rx);
        if (tx && !is_error_ptr(tx)) sem_destroy(tx);
        efree(p);
        return nullptr;
    }
    p->op_sem = ptr_word(op);
    p->rx_sem = ptr_word(rx);
    p->tx_sem = ptr_word(tx);
    p->rx_timer = ptr_word(timer);
    p->kind = BTPORT_KIND_MODEM;
    p->timeout = -1;
    p->state = 0;
    strncpy(p->name, name, sizeof p->name - 1);
    diziv_enter();
    sem_wait_prepare(op);
    u8 slot = 0;
    if (rfcomm_register(0, 0, rfcomm_event, ptr_word(p), &slot) != 0) {
        sem_set_count(op, 0);
        sem_wait_complete();
        diziv_exit();
        timer_destroy(timer);
        sem_destroy(op);
        sem_destroy(rx);
        sem_destroy(tx);
        efree(p);
        return nullptr;
    }
    diziv_exit();
    if (sem_wait_complete() != 0) return nullptr; // interrupted: the registration keeps it
    if (!p->channel) {
        timer_destroy(timer);
        sem_destroy(op);
        sem_destroy(rx);
        sem_destroy(tx);
        efree(p);
        return nullptr;
    }
    return p;
}

namespace {

// The serial profiles were asked for while the stack was still coming up.
volatile u32 g_profiles_asked;

void start_profiles_now() {
    if (!g_modem) g_modem = btport_create_modem("MODEM");
    if (!g_modem) kprintf("bt: the modem service did not start\n");
    ag_headset_register(0);
    ag_handsfree_register(0);
}

} // namespace

// The Java side asks for the profiles as soon as the start thread runs, which is long before
// the chip's bootstrap brought the stack up: such a request is kept and carried out by the
// start thread at its end, instead of failing. Whoever takes the request word first (the caller
// once the stack is up, or the start thread) starts them, so they start once.
void bt_start_serial_profiles() {
    if (bt_running() && !bt_stack_up()) {
        g_profiles_asked = 1;
        if (!bt_stack_up()) return;
        if (!arm_swap(&g_profiles_asked, 0)) return; // the start thread took it
    }
    start_profiles_now();
}

void bt_serial_profiles_after_start() {
    if (arm_swap(&g_profiles_asked, 0)) start_profiles_now();
}

BluetoothPort* btport_modem() {
    return g_modem;
}

BluetoothPort* btport_lookup(const char* name) {
    return g_modem && name && !strcmp(name, g_modem->name) ? g_modem : nullptr;
}
