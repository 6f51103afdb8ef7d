#include "bluetooth/obex/obex_commands.h"

#include <cstring>

#include "bluetooth/obex/obex_rfcomm.h"
#include "bluetooth/obex/obex_serial.h"
#include "ruda/omap/hostlink/hostlink.h"
#include "ruda/omap/usb/serial/usbserial.h"
#include "ruda/port/irdrv/irdrv.h"
#include "ruda/port/print/print.h"

namespace {

const char* kind_name(u32 kind) {
    switch (kind) {
    case OBEX_KIND_PUSH:
        return "push";
    case OBEX_KIND_FT:
        return "ft";
    case OBEX_KIND_SYNC:
        return "sync";
    default:
        return "none";
    }
}

const char* transport_name(u32 t) {
    switch (t) {
    case OBEX_TRANSPORT_BT:
        return "bt";
    case OBEX_TRANSPORT_IRDA:
        return "irda";
    case OBEX_TRANSPORT_USB:
        return "usb";
    default:
        return "?";
    }
}

void start(u32 transport, char* answer, u32 size) {
    u32 status = obex_start();
    if (status) {
        ksnprintf(answer, int(size), "error obex: the start failed (%d)", int(status));
        return;
    }
    obex_flash_roots_prepare();
    if (transport == OBEX_TRANSPORT_BT && !obex_rfcomm_install()) {
        ksnprintf(answer, int(size), "error obex: the Bluetooth stack is not running");
        return;
    }
    u32 made = 0;
    for (u32 kind = OBEX_KIND_PUSH; kind <= OBEX_KIND_SYNC; kind++) {
        lock_acquire(&obex_service_lock);
        bool there = obex_server_find(kind, transport) != nullptr;
        lock_release(&obex_service_lock);
        if (there) continue;
        if (!obex_server_create(kind == OBEX_KIND_PUSH ? -1 : 0, kind, transport, 0)) {
            ksnprintf(answer, int(size), "error obex: no %s server on %s%s", kind_name(kind),
                      transport_name(transport),
                      transport == OBEX_TRANSPORT_BT ? " (no RFCOMM channels)" : "");
            return;
        }
        made++;
    }
    if (transport == OBEX_TRANSPORT_USB) {
        obex_usb_start(usbobex_port());
    } else if (transport == OBEX_TRANSPORT_IRDA) {
        IrPort* port = irdrv_open_obex();
        if (!port) {
            ksnprintf(answer, int(size), "error obex: no IrOBEX port (is the IrDA link open?)");
            return;
        }
        obex_irda_start(port);
    }
    ksnprintf(answer, int(size), "ok %d servers made on %s", int(made), transport_name(transport));
}

} // namespace

void obex_state_text(char* answer, u32 size) {
    u32 at = u32(ksnprintf(answer, int(size), "ok usb=%s irda=%s",
                           obex_usb_running() ? "running" : "stopped",
                           obex_irda_running() ? "running" : "stopped"));
    lock_acquire(&obex_service_lock);
    for (ObexServer* s = obex_server_first(); s && at < size; s = word_ptr<ObexServer>(s->next)) {
        at += u32(ksnprintf(answer + at, int(size - at), "; server %d %s %s queue=%d conn=%d",
                            int(s->id), kind_name(s->kind), transport_name(s->transport),
                            int(s->java_queue), int(s->connection)));
        for (ObexClient* c = word_ptr<ObexClient>(s->first_client); c && at < size;
             c = word_ptr<ObexClient>(c->next))
            at += u32(ksnprintf(answer + at, int(size - at), " client 0x%08x state %d",
                                unsigned(obex_cookie(s, c)), int(c->state)));
    }
    lock_release(&obex_service_lock);
}

namespace {

void obex_command(u32 n, char** w, char* answer, u32 size) {
    if (n == 3 && !strcmp(w[1], "start")) {
        u32 t = 0;
        if (!strcmp(w[2], "usb")) t = OBEX_TRANSPORT_USB;
        if (!strcmp(w[2], "irda")) t = OBEX_TRANSPORT_IRDA;
        if (!strcmp(w[2], "bt")) t = OBEX_TRANSPORT_BT;
        if (t) {
            start(t, answer, size);
            return;
        }
    } else if (n == 2 && !strcmp(w[1], "state")) {
        obex_state_text(answer, size);
        return;
    }
    ksnprintf(answer, int(size), "error obex: start usb|irda|bt | state");
}

} // namespace

void obex_commands_register() {
    hostlink_register("obex", obex_command);
}
