package com.veltra.comm;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPortEvent;
import javax.comm.UnsupportedCommOperationException;

/**
 * The infrared serial port "IrCOMMPort": it exists while a peer holds an IrCOMM connection to
 * the handset. The line settings are the peer's; the port's reads never wait, so its input
 * stream waits for data itself, up to the receive time-out kept here. Closing the port ends
 * the infrared link.
 */
public class IrCOMMPort extends SerialPortBase {
    private IrCOMMInputStream in;
    private IrCOMMOutputStream out;
    int timeout = -1; // ms; -1 waits without limit

    IrCOMMPort(CommPortIdentifier id, String name, int port) {
        super(id, name);
        openNative(port);
    }

    private native void openNative(int port);
    native void closeNative();
    static native String nameOf(int port);
    native SerialPortEvent nextEvent();
    native void eventsOn(boolean on);
    public native int getBaudRate();
    public native int getDataBits();
    public native int getStopBits();
    public native int getParity();
    public native void setFlowControlMode(int mode) throws UnsupportedCommOperationException;
    public native int getFlowControlMode();
    public native void sendBreak(int ms);
    public native void setSerialPortParams(int baud, int dataBits, int stopBits, int parity)
            throws UnsupportedCommOperationException;
    public native void setDTR(boolean on);
    public native void setRTS(boolean on);
    public native boolean isCD();
    public native boolean isDSR();
    public native boolean isRI();
    public native boolean isRTS();
    public native boolean isDTR();
    public native boolean isCTS();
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

    public synchronized InputStream getInputStream() throws IOException {
        checkOpen();
        if (in == null) in = new IrCOMMInputStream(this, record);
        return in;
    }

    public synchronized OutputStream getOutputStream() throws IOException {
        checkOpen();
        if (out == null) out = new IrCOMMOutputStream(record, this);
        return out;
    }
}
