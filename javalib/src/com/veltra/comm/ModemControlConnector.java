package com.veltra.comm;

import javax.comm.SerialPort;

/**
 * Lets a host use the handset as a modem: the host's serial port (the USB ACM port) is relayed
 * by the modem controller to a GSM data channel (a MailboxPort) until the host drops DSR or
 * sends the escape sequence after a guard time. connect, then setEscape, then run on a thread
 * of its own; stop and assertCarrier come from other threads meanwhile.
 */
public class ModemControlConnector {
    public static final int USB_SERIAL = 1, BLUETOOTH_DUN = 2, IRCOMM = 3;

    /** The kind of the host port after a successful connect. */
    private int kind;

    public ModemControlConnector() {}

    public int kind() { return kind; }

    /** Hands both ports and the settings text to the controller. */
    public boolean connect(SerialPort host, SerialPort modem, String settings) {
        boolean ok = connect((Object) host, (Object) modem, settings == null ? "" : settings);
        if (ok) kind = host instanceof USBACMPort ? USB_SERIAL : 0;
        return ok;
    }

    private native boolean connect(Object host, Object modem, String settings);
    /** Relays until the host drops DSR or escapes; true. */
    public native boolean run();
    public native boolean stop();
    /** The escape text and its guard time in units of 20 ms. */
    public native boolean setEscape(String escape, int guard);
    /** The carrier the host sees (USB serial state DCD with DSR, or DSR alone). */
    public native boolean assertCarrier(boolean on);
}
