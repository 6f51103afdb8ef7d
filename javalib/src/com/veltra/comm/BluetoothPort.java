package com.veltra.comm;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPortEvent;
import javax.comm.UnsupportedCommOperationException;

/**
 * The Bluetooth modem port ("MODEM"): it exists while a remote device holds the dial-up
 * service's RFCOMM connection. Its line settings are only stored; DTR and RTS go to the peer as
 * its V.24 signals, and the peer's come back as CTS, DSR, RI and CD.
 */
public class BluetoothPort extends SerialPortBase {
    private BluetoothInputStream in;
    private BluetoothOutputStream out;

    BluetoothPort(CommPortIdentifier id, String name, int port) {
        super(id, name);
        openNative(port);
    }

    private native void openNative(int port);
    native void closeNative();
    static native String nameOf(int port);
    native SerialPortEvent nextEvent();
    native void eventsOn(boolean on);

    public native void enableReceiveTimeout(int ms) throws UnsupportedCommOperationException;
    public native void disableReceiveTimeout();
    public native int getReceiveTimeout();
    public boolean isReceiveTimeoutEnabled() { return getReceiveTimeout() >= 0; }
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
    /** Bytes sent since the last call. */
    public native int bytesSent();
    /** Bytes received since the last call. */
    public native int bytesReceived();

    public synchronized InputStream getInputStream() throws IOException {
        if (closed != 0) throw new IllegalStateException("Port Closed");
        if (in == null) in = new BluetoothInputStream(this, record);
        return in;
    }

    public synchronized OutputStream getOutputStream() throws IOException {
        if (closed != 0) throw new IllegalStateException("Port Closed");
        if (out == null) out = new BluetoothOutputStream(record, this);
        return out;
    }
}
