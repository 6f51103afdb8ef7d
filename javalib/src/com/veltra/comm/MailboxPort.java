package com.veltra.comm;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPortEvent;
import javax.comm.UnsupportedCommOperationException;

/**
 * A GSM serial port of the modem link ("mailbox01".."mailbox03"): a data channel without line
 * settings, modem lines or events (its event thread ends at once).
 */
public class MailboxPort extends SerialPortBase {
    private MailboxInputStream in;
    private MailboxOutputStream out;

    MailboxPort(CommPortIdentifier id, String name, int port) {
        super(id, name);
        openNative(port);
    }

    private native void openNative(int port);
    native void closeNative();
    static native String nameOf(int port);
    native SerialPortEvent nextEvent();
    native void eventsOn(boolean on);
    /** The modem lines of a channel: there are none. */
    public native void lines();

    public native void notifyOnDataAvailable(boolean on);
    public native void notifyOnOutputEmpty(boolean on);
    public native void notifyOnCTS(boolean on);
    public native void notifyOnDSR(boolean on);
    public native void notifyOnRingIndicator(boolean on);
    public native void notifyOnCarrierDetect(boolean on);
    public native void notifyOnOverrunError(boolean on);
    public native void notifyOnParityError(boolean on);
    public native void notifyOnFramingError(boolean on);
    public native void notifyOnBreakInterrupt(boolean on);

    public void enableReceiveTimeout(int ms) throws UnsupportedCommOperationException {
        throw new UnsupportedCommOperationException("receive time-out not supported");
    }
    public void disableReceiveTimeout() {}
    public boolean isReceiveTimeoutEnabled() { return false; }
    public int getReceiveTimeout() { return -1; }
    public int getBaudRate() { return 115200; }
    public int getDataBits() { return DATABITS_8; }
    public int getStopBits() { return STOPBITS_1; }
    public int getParity() { return PARITY_NONE; }
    public int getFlowControlMode() { return FLOWCONTROL_NONE; }
    public void setFlowControlMode(int mode) {}
    public void setSerialPortParams(int baud, int dataBits, int stopBits, int parity) {}
    public void sendBreak(int ms) {}
    public void setDTR(boolean on) {}
    public void setRTS(boolean on) {}
    public boolean isCD() { return false; }
    public boolean isDSR() { return false; }
    public boolean isRI() { return false; }
    public boolean isRTS() { return false; }
    public boolean isDTR() { return false; }
    public boolean isCTS() { return false; }

    public synchronized InputStream getInputStream() throws IOException {
        if (closed != 0) throw new IllegalStateException("Port Closed");
        if (in == null) in = new MailboxInputStream(this, record);
        return in;
    }

    public synchronized OutputStream getOutputStream() throws IOException {
        if (closed != 0) throw new IllegalStateException("Port Closed");
        if (out == null) out = new MailboxOutputStream(record, this);
        return out;
    }
}
