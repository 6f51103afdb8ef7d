package com.veltra.svc.bluetooth;

/**
 * An upstream channel: one event queue of the Bluetooth service. The service posts the outcome
 * of the asynchronous operations started with its identifier there; {@link #next} waits for the
 * next event and answers null once the queue is closed or the waiting thread is interrupted.
 */
public class UpStrChannel {
    /** The queue identifier; the natives read it as the first instance word. */
    private int queue;

    public UpStrChannel() { queue = openBluetoothQueue(); }

    public int queue() { return queue; }

    public BluetoothEvent next() { return nextBluetoothEvent(queue); }

    public void close() { closeBluetoothQueue(); }

    private static native int openBluetoothQueue();
    private native int closeBluetoothQueueInt();
    private native void closeBluetoothQueue();
    private native BluetoothEvent nextBluetoothEvent(int queue);
}
