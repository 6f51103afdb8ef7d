// The serial OBEX transports, USB and IrDA: one service thread per transport that waits for its
// three servers, turns a carrier into an OBEX connection with the three services started on it,
// and moves the port's bytes to the connection; the connection's output goes back to the port.
#pragma once

#include "bluetooth/obex/obex_service.h"
#include "ruda/omap/uart-omap/uart.h"

struct IrPort;
struct UsbSerialPort;

// The port calls a transport uses.
struct ObexPortOps {
    u32 (*get_event)(void* port, SerialEvent* out); // 0 when none comes (closed, interrupted)
    u32 (*rx_count)(void* port);
    u32 (*read)(void* port, void* buffer, u32 n);
    u32 (*write)(void* port, const void* data, u32 n); // bytes taken, or an error code
};

struct ObexSerial {
    u32 transport;
    const ObexPortOps* ops;
    void* port;
    u8 ready[3]; // Object Push, File Transfer, IrMC synchronisation registered
    u8 all_ready;
    bool ends_on_interrupt; // IrDA: the loop also ends when the thread is interrupted
    Semaphore* start_sem;
    u32 connection; // the incoming connection, 0 when none
    u32 sends, send_failures;
    // IrDA: the Object Push session of the outgoing connection and its client's cookie; while
    // it is set, received bytes are its peer's answers.
    u32 session, session_cookie;
};

extern ObexSerial obex_usb, obex_irda;

// Marks a server's kind ready on its transport; the third releases the waiting thread.
void obex_serial_server_added(ObexSerial* t, const ObexServer* s);
// Creates the start semaphore once.
void obex_serial_prepare(ObexSerial* t);
u32 obex_serial_thread(ObexSerial* t, void* port);
u32 obex_serial_open(ObexSerial* t);
void obex_serial_close(ObexSerial* t, u32 connection);
u32 obex_serial_start_service(ObexSerial* t, u32 kind, u32 connection);
u32 obex_serial_stop_service(ObexSerial* t, u32 kind);
void obex_serial_move_bytes(ObexSerial* t);
// The connection's output: 0 when the port took every byte, 9 otherwise.
u32 obex_serial_send(ObexSerial* t, const u8* data, u32 n);

// The two transports' entry points.
u32 obex_usb_thread(u32 port);
u32 obex_irda_thread(u32 port);
void obex_usb_server_added(const ObexServer* s);
void obex_irda_server_added(const ObexServer* s);
u32 obx_tp_irda_connect(u32 cookie);
u32 obx_tp_irda_disconnect(u32 cookie);
// The outgoing connection's link: what its session sends goes to the IrOBEX port.
extern const obex::TransportOps obex_irda_transport;
// Joins a session to the outgoing IrDA link: the thread routes the port's bytes to it.
void obex_irda_session_join(u32 session, u32 cookie);
// The session ended (obex_client_close calls it): the port's bytes go to the incoming
// connection again.
void obex_irda_session_ended(u32 session);
// The link came down under the session: the session ends, an operation in progress fails, and
// the client, linked no more, is told to Java as gone (the service lock not held).
void obex_serial_session_lost(ObexSerial* t);
// Takes down the IrDA link of an outgoing connection whose OBEX Connect failed.
void obex_irda_drop_link();
// Starting and stopping the service threads (what the natives do), with the ports.
void obex_usb_start(UsbSerialPort* port);
void obex_usb_stop(UsbSerialPort* port);
void obex_irda_start(IrPort* port);
void obex_irda_stop(IrPort* port);
bool obex_usb_running();
bool obex_irda_running();
