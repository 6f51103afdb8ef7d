// Supervision of the USB serial ports on the function thread: their announcement when the
// composite function starts and stops, and activation and deactivation as the host opens and
// closes them (DTR, or the OBEX data interface's alternate setting).
#include <cstring>
#include <initializer_list>

#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/omap/usb/usb.h"
#include "ruda/omap/usb/usb_hw.h"
#include "ruda/port/mem/heap.h"
#include "ruda/port/queue/osevent.h"

namespace {

void wake_function() {
    if (usb_drv.function_sem) sem_signal(usb_drv.function_sem);
}

// Every transfer still queued for the host is freed, a packet in the FIFO cleared.
void drop_transfers(UsbTxQueue* q) {
    usb_ctl_lock();
    lock_acquire(&q->lock);
    UsbTransfer* t = q->head;
    q->head = q->tail = nullptr;
    q->queued = 0;
    if (q->busy && q->packet) {
        usb_select(q->endpoint, true);
        usb_ctrl(USB_CTRL_CLR_EP);
        usb_deselect();
    }
    q->busy = 0;
    lock_release(&q->lock);
    usb_ctl_unlock();
    while (t) {
        UsbTransfer* next = t->next;
        efree(t);
        t = next;
    }
}

void activate(UsbSerialPort* p) {
    p->active = 1;
    if (usbacm_rxcount(p)) usbserial_event(p, SERIAL_DATA_AVAILABLE, 1);
}

} // namespace

void usbserial_deactivate(UsbSerialPort* p) {
    p->host_open = 0;
    p->active = 0;
    u8 discard[64];
    while (usbacm_read(p, discard, sizeof discard)) {
    }
    drop_transfers(word_ptr<UsbTxQueue>(p->txq));
}

void usbserial_function_start() {
    for (UsbSerialPort* p : {usbacm_port(), usbobex_port(), usbcons_port()}) {
        auto* l = word_ptr<UsbRxList>(p->rx_list);
        if (!l->spare) {
            void* c = emallocz(sizeof(UsbRxChunk));
            if (!is_error_ptr(c)) l->spare = ptr_word(c);
        }
        p->serial_state = 0;
        osEventPost(p->name, "OSAdd", int(ptr_word(p)));
    }
}

void usbserial_function_stop() {
    for (UsbSerialPort* p : {usbacm_port(), usbobex_port(), usbcons_port()}) {
        if (p->active) {
            if (p == usbcons_port()) usbacm_close(p);
            usbserial_deactivate(p);
        }
        p->host_open = 0;
        osEventPost(p->name, "OSDel", int(ptr_word(p)));
    }
}

void usbserial_supervise() {
    UsbSerialPort* acm = usbacm_port();
    if (acm->host_open && !acm->active) {
        activate(acm);
        osEventPost("usbmodem", "activate", int(ptr_word(acm)));
        usbacm_serial_state(acm, 2);
    } else if (acm->active && !acm->host_open) {
        usbserial_event(acm, SERIAL_DSR, 0);
        usbserial_deactivate(acm);
        usbacm_serial_state(acm, 0);
    }
    UsbSerialPort* obex = usbobex_port();
    if (obex->host_open && !obex->active) {
        usbserial_event(obex, SERIAL_DSR, 1);
        activate(obex);
    } else if (obex->active && !obex->host_open) {
        usbserial_deactivate(obex);
        usbserial_event(obex, SERIAL_DSR, 0);
    }
    UsbSerialPort* cons = usbcons_port();
    if (cons->host_open && !cons->active) {
        activate(cons);
        usbacm_serial_state(cons, 2);
        usbacm_open(cons);
    } else if (cons->active && !cons->host_open) {
        usbacm_close(cons);
        usbserial_deactivate(cons);
        usbacm_serial_state(cons, 0);
    }
}

void usbserial_set_dtr(u32 control_interface, u32 dtr) {
    UsbSerialPort* p = control_interface == 6 ? usbcons_port() : usbacm_port();
    p->host_open = dtr & 1;
    wake_function();
}

void usbserial_set_obex_alternate(u32 alternate) {
    usbobex_port()->host_open = alternate == 1;
    wake_function();
}
