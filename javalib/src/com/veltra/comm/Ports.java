package com.veltra.comm;

import com.veltra.os.OsEvent;
import com.veltra.os.OsEventListener;
import com.veltra.os.OsEventReader;
import javax.comm.CommPort;
import javax.comm.CommPortIdentifier;

/** The serial ports' drivers as javax.comm learns them: OS events in, port objects out. */
public final class Ports {
    private Ports() {}

    static final String[] KINDS = {"uart", "mailbox", "usbacm", "IrCOMMPort", "BluetoothDUNPort"};

    /** Listens to the drivers' OS events on the reader (before it starts). */
    public static void listen(OsEventReader reader) {
        OsEventListener l = new OsEventListener() {
            public void osEvent(OsEvent e) {
                if (e.event.equals("OSAdd")) {
                    String name = nameOf(e.kind, e.number);
                    if (name != null && name.length() > 0) CommPortIdentifier.portAdded(name, e.kind, e.number);
                } else if (e.event.equals("OSDel")) {
                    CommPortIdentifier.portRemoved(e.number);
                }
            }
        };
        for (int i = 0; i < KINDS.length; i++) reader.addListener(KINDS[i], l);
    }

    static String nameOf(String kind, int record) {
        if (kind.equals("uart")) return UARTPort.nameOf(record);
        if (kind.equals("mailbox")) return MailboxPort.nameOf(record);
        if (kind.equals("usbacm")) return USBACMPort.nameOf(record);
        if (kind.equals("IrCOMMPort")) return IrCOMMPort.nameOf(record);
        if (kind.equals("BluetoothDUNPort")) return BluetoothPort.nameOf(record);
        return null;
    }

    public static CommPort open(CommPortIdentifier id, String kind, String name, int record) {
        if (kind.equals("uart")) return new UARTPort(id, name, record);
        if (kind.equals("mailbox")) return new MailboxPort(id, name, record);
        if (kind.equals("usbacm")) return new USBACMPort(id, name, record);
        if (kind.equals("IrCOMMPort")) return new IrCOMMPort(id, name, record);
        if (kind.equals("BluetoothDUNPort")) return new BluetoothPort(id, name, record);
        throw new IllegalStateException("no driver for " + kind);
    }
}
