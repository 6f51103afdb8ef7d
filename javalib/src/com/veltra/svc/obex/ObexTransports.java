package com.veltra.svc.obex;

/**
 * The USB and IrDA OBEX transports: a service thread per transport over its
 * port, named by the port's handle. Each start and stop happens once: a second
 * start while the thread runs, and a stop without one, do nothing.
 */
public final class ObexTransports {
    private ObexTransports() {
    }

    public static native void usbPrepare();

    public static native void usbStart(int port);

    /** Stops the USB thread and waits until it has ended. */
    public static native void usbStop(int port);

    public static native void irdaPrepare();

    public static native void irdaStart(int port);

    /** Stops the IrDA thread, waits until it has ended, and releases the port. */
    public static native void irdaStop(int port);
}
