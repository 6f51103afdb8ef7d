package com.veltra.comm;

import java.util.TooManyListenersException;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPort;
import javax.comm.SerialPortEvent;
import javax.comm.SerialPortEventListener;
import javax.comm.UnsupportedCommOperationException;

/**
 * What the handset's serial ports share: the natives' slots (4 the driver's port record, 5 the
 * closed flag, 6 events on) and the event thread, which calls the next-event native until it
 * answers null and hands each event to the listener.
 */
abstract class SerialPortBase extends SerialPort {
    private SerialPortEventListener listener;
    private Thread events;
    private final CommPortIdentifier identifier;
    int record;
    int closed;
    int eventsOn;

    SerialPortBase(CommPortIdentifier identifier, String name) {
        this.identifier = identifier;
        this.name = name;
    }

    abstract SerialPortEvent nextEvent();
    abstract void eventsOn(boolean on);
    abstract void closeNative();

    public void close() {
        if (closed != 0) return;
        removeEventListener();
        closeNative();
        closed = 1;
        if (identifier != null) identifier.released();
    }

    public synchronized void addEventListener(SerialPortEventListener l) throws TooManyListenersException {
        if (closed != 0) throw new IllegalStateException("Port Closed");
        if (listener != null) throw new TooManyListenersException();
        listener = l;
        eventsOn(true);
        events = new Thread("serial events " + name) {
            public void run() {
                SerialPortEvent e;
                while ((e = nextEvent()) != null) {
                    SerialPortEventListener to = listener;
                    if (to != null) to.serialEvent(e);
                }
            }
        };
        events.setDaemon(true);
        events.start();
    }

    public void removeEventListener() {
        Thread t;
        synchronized (this) {
            if (listener == null) return;
            listener = null;
            t = events;
            events = null;
        }
        eventsOn(false); // a waiting next-event call answers null and the thread ends
        if (t != Thread.currentThread()) {
            try {
                t.join(2000);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    // No thresholds, framing or buffer sizes on these ports.
    public void enableReceiveThreshold(int thresh) throws UnsupportedCommOperationException {
        throw new UnsupportedCommOperationException("receive threshold not supported");
    }
    public void disableReceiveThreshold() {}
    public boolean isReceiveThresholdEnabled() { return false; }
    public int getReceiveThreshold() { return 0; }
    public void enableReceiveFraming(int b) throws UnsupportedCommOperationException {
        throw new UnsupportedCommOperationException("receive framing not supported");
    }
    public void disableReceiveFraming() {}
    public boolean isReceiveFramingEnabled() { return false; }
    public int getReceiveFramingByte() { return 0; }
    public void setInputBufferSize(int size) {}
    public int getInputBufferSize() { return 0; }
    public void setOutputBufferSize(int size) {}
    public int getOutputBufferSize() { return 0; }
}
