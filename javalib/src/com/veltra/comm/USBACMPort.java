package com.veltra.comm;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPortEvent;
import javax.comm.UnsupportedCommOperationException;

/**
 * The USB ACM function's port "usbacm": the host sets the line, so the settings are fixed
 * answers; the port's reads never wait, so its input stream waits for data itself, up to the
 * receive time-out kept here.
 */
public class USBACMPort extends SerialPortBase {
    private USBACMInputStream in;
    private USBACMOutputStream out;
    int timeout = -1; // ms; -1 waits without limit

    USBACMPort(CommPortIdentifier id, String name, int port) {
        super(id, name);
        openNative(port);
    }

    private native void openNative(int port);
    native void closeNative();
    static native String nameOf(int port);
    native SerialPortEvent nextEvent();
    native void eventsOn(boolean on);
    public native void setSerialPortParams(int baud, int dataBits, int stopBits, int parity);
    public native void setFlowControlMode(int mode);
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
    /** Bytes sent since the port came up (a running total). */
    public native int bytesSent();
    /** Bytes received since the port came up (a running total). */
    public native int bytesReceived();

    private void checkOpen() {
        if (closed != 0) throw new IllegalStateException("Port Closed");
    }

    public void enableReceiveTimeout(int ms) throws UnsupportedCommOperationException {
        checkOpen();
        if (ms < 0) throw new UnsupportedCommOperationException("Invalid timeout");
        timeout = ms;
    }

    public void disableReceiveTimeout() {
        checkOpen();
        timeout = -1;
    }

    public boolean isReceiveTimeoutEnabled() { return timeout >= 0; }
    public int getReceiveTimeout() { return timeout; }
    public int getBaudRate() { checkOpen(); return 115200; }
    public int getDataBits() { checkOpen(); return DATABITS_8; }
    public int getStopBits() { checkOpen(); return STOPBITS_1; }
    public int getParity() { checkOpen(); return PARITY_NONE; }
    public int getFlowControlMode() { checkOpen(); return FLOWCONTROL_NONE; }
    public void sendBreak(int ms) { checkOpen(); }
    public void setDTR(boolean on) { checkOpen(); }
    public void setRTS(boolean on) { checkOpen(); }
    public boolean isCD() { return closedAnswer(); }
    public boolean isDSR() { return closedAnswer(); }
    public boolean isRI() { return closedAnswer(); }
    public boolean isRTS() { return closedAnswer(); }
    public boolean isDTR() { return closedAnswer(); }
    public boolean isCTS() { return closedAnswer(); }

    private boolean closedAnswer() {
        checkOpen();
        return false;
    }

    public synchronized InputStream getInputStream() throws IOException {
        checkOpen();
        if (in == null) in = new USBACMInputStream(this, record);
        return in;
    }

    public synchronized OutputStream getOutputStream() throws IOException {
        checkOpen();
        if (out == null) out = new USBACMOutputStream(record, this);
        return out;
    }
}
