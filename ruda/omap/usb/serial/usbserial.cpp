// The USB serial ports: the port records, receiving into the chunk lists on the service thread,
// reads and writes on callers' threads, the serial events and SERIAL_STATE.
#include "ruda/omap/usb/serial/usbserial.h"

#include <cstring>

#include "ruda/arm/sync/sem.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/mem/heap.h"

UsbSerialPort usb_ports[3];

namespace {

UsbRxList g_rx[3];

struct PortSetup {
    const char* name;
    u8 in, out, notify, control_interface;
};
constexpr PortSetup kSetup[3] = {
    {"usbacm", 6, 7, 10, 2}, {"usbobex", 3, 4, 0, 0}, {"usbcons", 8, 9, 15, 6}};

bool g_ready;

void setup() {
    if (g_ready) return;
    g_ready = true;
    for (u32 i = 0; i < 3; i++) {
        UsbSerialPort& p = usb_ports[i];
        const PortSetup& s = kSetup[i];
        p.read_op = fn_word(usbacm_read);
        p.write_op = fn_word(usbacm_write);
        p.control_op = s.notify ? fn_word(usbacm_nop) : 0;
        strcpy(p.name, s.name);
        UsbRxList& l = g_rx[i];
        l.endpoint = s.out;
        l.tail_next = ptr_word(&l.first.next);
        p.rx_list = ptr_word(&l);
        p.txq = ptr_word(&usb_txq[s.in]);
        p.notify_q = s.notify ? ptr_word(&usb_txq[s.notify]) : 0;
        p.control_interface = s.control_interface;
    }
}

UsbRxList* list_of(UsbSerialPort* p) {
    return word_ptr<UsbRxList>(p->rx_list);
}

UsbSerialPort* port_of_endpoint(u32 ep) {
    setup();
    for (u32 i = 0; i < 3; i++)
        if (kSetup[i].out == ep) return &usb_ports[i];
    return nullptr;
}

UsbRxChunk* last_chunk(UsbRxList* l) {
    // tail_next points at the next field, the chunk's first word.
    return word_ptr<UsbRxChunk>(l->tail_next);
}

} // namespace

// Queues {type, NOT value, value} when the port wants events of the type; never blocks.
void usbserial_event(UsbSerialPort* p, u32 type, u32 value) {
    if (type == SERIAL_DATA_AVAILABLE && !p->active) return;
    serial_event_post(p->event_mask, &p->events, type, value ^ 1, value);
}

UsbSerialPort* usbacm_port() {
    setup();
    return &usb_ports[USB_PORT_ACM];
}
UsbSerialPort* usbobex_port() {
    setup();
    return &usb_ports[USB_PORT_OBEX];
}
UsbSerialPort* usbcons_port() {
    setup();
    return &usb_ports[USB_PORT_CONSOLE];
}

UsbSerialPort* usbserial_lookup(const char* name) {
    setup();
    for (UsbSerialPort& p : usb_ports)
        if (!strcmp(p.name, name)) return &p;
    return nullptr;
}

void usbserial_rx(u32 ep) {
    UsbSerialPort* p = port_of_endpoint(ep);
    UsbRxList* l = p ? list_of(p) : nullptr;
    usb_ctl_lock();
    s32 packet = usb_rx_select(ep);
    if (packet < 0 || !l) {
        if (packet >= 0) usb_rx_release(); // no port: the packet is dropped
        usb_ctl_unlock();
        return;
    }
    u32 count = u32(packet);
    lock_acquire(&l->lock);
    UsbRxChunk* target = nullptr;
    bool spare_used = false;
    if (p->open && count) {
        UsbRxChunk* last = last_chunk(l);
        if (USB_CHUNK_DATA - last->offset - last->length >= count) {
            target = last;
        } else if (l->spare) {
            target = word_ptr<UsbRxChunk>(l->spare);
            spare_used = true;
        }
    }
    u16 before = l->queued;
    if (target) {
        usb_fifo_read(target->data + target->offset + target->length, count);
        target->length += count;
    } else {
        usb_fifo_read(nullptr, count);
    }
    usb_rx_release();
    if (target) {
        if (spare_used) {
            l->spare = 0;
            target->next = 0;
            *word_ptr<u32>(l->tail_next) = ptr_word(target);
            l->tail_next = ptr_word(&target->next);
        }
        l->queued = u16(l->queued + count);
        p->bytes_received += count;
    }
    lock_release(&l->lock);
    usb_ctl_unlock();
    if (target && before == 0) usbserial_event(p, SERIAL_DATA_AVAILABLE, 1);
    if (spare_used) {
        void* c = emallocz(sizeof(UsbRxChunk));
        if (!is_error_ptr(c)) l->spare = ptr_word(c);
    }
}

namespace {

bool g_held[3]; // the port's next DMA transfer waits for its reader

u32 index_of(UsbSerialPort* p) {
    return u32(p - usb_ports);
}

} // namespace

bool usbserial_rx_dma(u32 ep, const u8* data, u32 bytes, bool) {
    UsbSerialPort* p = port_of_endpoint(ep);
    if (!p || !p->open || !bytes) return true; // nothing to keep, or no one to keep it for
    UsbRxList* l = list_of(p);
    // The chunks the bytes may need, allocated before the list's lock.
    UsbRxChunk* fresh = nullptr;
    for (u32 i = 0; i < (bytes + USB_CHUNK_DATA - 1) / USB_CHUNK_DATA; i++) {
        void* c = emallocz(sizeof(UsbRxChunk));
        if (!c || is_error_ptr(c)) break;
        static_cast<UsbRxChunk*>(c)->next = ptr_word(fresh);
        fresh = static_cast<UsbRxChunk*>(c);
    }
    lock_acquire(&l->lock);
    u16 before = l->queued;
    u32 at = 0;
    while (at < bytes) {
        UsbRxChunk* last = last_chunk(l);
        u32 room = USB_CHUNK_DATA - last->offset - last->length;
        if (!room) {
            UsbRxChunk* c = fresh;
            if (!c && l->spare) {
                c = word_ptr<UsbRxChunk>(l->spare);
                l->spare = 0;
            }
            if (!c) break; // memory is short: the rest is lost
            if (c == fresh) fresh = word_ptr<UsbRxChunk>(c->next);
            c->next = 0;
            *word_ptr<u32>(l->tail_next) = ptr_word(c);
            l->tail_next = ptr_word(&c->next);
            continue;
        }
        u32 n = bytes - at < room ? bytes - at : room;
        memcpy(last->data + last->offset + last->length, data + at, n);
        last->length += n;
        at += n;
    }
    l->queued = u16(l->queued + at);
    p->bytes_received += at;
    bool again = l->queued < USBSERIAL_RX_HELD;
    if (!again) g_held[index_of(p)] = true;
    lock_release(&l->lock);
    while (fresh) {
        UsbRxChunk* next = word_ptr<UsbRxChunk>(fresh->next);
        efree(fresh);
        fresh = next;
    }
    if (at && before == 0) usbserial_event(p, SERIAL_DATA_AVAILABLE, 1);
    return again;
}

bool usbserial_rx_ready(u32 ep) {
    UsbSerialPort* p = port_of_endpoint(ep);
    if (!p) return true;
    UsbRxList* l = list_of(p);
    lock_acquire(&l->lock);
    bool ready = l->queued < USBSERIAL_RX_HELD || !p->open;
    if (ready) g_held[index_of(p)] = false;
    lock_release(&l->lock);
    return ready;
}

u32 usbacm_read(UsbSerialPort* p, void* buffer, u32 max) {
    UsbRxList* l = list_of(p);
    u8* out = static_cast<u8*>(buffer);
    u32 done = 0;
    lock_acquire(&l->lock);
    // The embedded chunk first, then the list; a used-up chunk leaves it.
    UsbRxChunk* c = &l->first;
    while (done < max) {
        u32 n = c->length < max - done ? c->length : max - done;
        memcpy(out + done, c->data + c->offset, n);
        done += n;
        c->offset += n;
        c->length -= n;
        if (c->length) break; // the buffer is full
        UsbRxChunk* next = word_ptr<UsbRxChunk>(c->next);
        if (c == &l->first) {
            c->offset = 0;
            if (!next) break;
            c = next;
            continue;
        }
        // A heap chunk: unlink it from behind the embedded one.
        if (l->tail_next == ptr_word(&c->next)) l->tail_next = ptr_word(&l->first.next);
        l->first.next = c->next;
        bool last = !next;
        efree(c);
        if (last) break;
        c = next;
    }
    l->queued = u16(l->queued - done);
    bool resume = g_held[index_of(p)] && l->queued < USBSERIAL_RX_HELD;
    lock_release(&l->lock);
    // The DMA transfer held back for this reader goes on (the service thread arms it).
    if (resume && usb_drv.service_sem) sem_signal(usb_drv.service_sem);
    return done;
}

u32 usbacm_write(UsbSerialPort* p, const void* bytes, u32 count) {
    if (!p->host_open) return UART_E_CLOSED;
    UsbTransfer* t = usb_transfer_new(static_cast<const u8*>(bytes), count);
    if (!t) return 0;
    p->bytes_sent += count;
    usb_txq_append(word_ptr<UsbTxQueue>(p->txq), t);
    return count;
}

u32 usbacm_nop(UsbSerialPort*, u32, u32) {
    return 0;
}

void usbacm_open(UsbSerialPort* p) {
    p->open = 1;
}

void usbacm_close(UsbSerialPort* p) {
    p->open = 0;
}

u32 usbacm_get_event(UsbSerialPort* p, SerialEvent* out) {
    return serial_event_take(p->event_mask, &p->events, out);
}

void usbacm_events_enable(UsbSerialPort* p, u32 bits) {
    p->event_mask = serial_events_open(p->event_mask, &p->events, bits);
    if ((bits & (1u << SERIAL_DATA_AVAILABLE)) && list_of(p)->queued && p->active)
        usbserial_event(p, SERIAL_DATA_AVAILABLE, 1);
}

void usbacm_events_disable(UsbSerialPort* p, u32 bits) {
    p->event_mask = serial_events_close(p->event_mask, &p->events, bits);
}

u32 usbacm_rxcount(UsbSerialPort* p) {
    return list_of(p)->queued;
}

u32 usbacm_tx_total(UsbSerialPort* p) {
    return p->bytes_sent;
}

u32 usbacm_rx_total(UsbSerialPort* p) {
    return p->bytes_received;
}

u32 usbacm_self(u32 value) {
    return value;
}

void usbacm_serial_state(UsbSerialPort* p, u32 state) {
    if (!p->notify_q || p->serial_state == state) return;
    p->serial_state = u8(state);
    const u8 n[10] = {0xA1, 0x20, 0, 0, p->control_interface, 0, 2, 0, u8(state), u8(state >> 8)};
    if (UsbTransfer* t = usb_transfer_new(n, sizeof n))
        usb_txq_append(word_ptr<UsbTxQueue>(p->notify_q), t);
}

void usbacm_set_carrier(u32 flag) {
    usbacm_serial_state(usbacm_port(), flag ? 3 : 2);
}
