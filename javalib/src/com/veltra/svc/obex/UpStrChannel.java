package com.veltra.svc.obex;

/**
 * An upstream channel: one event queue of the OBEX service. The service posts the outcome of
 * the operations started with its identifier there, and the requests of the object store that
 * Java serves; {@link #next} waits for the next event and answers null once the queue is closed,
 * the waiting thread is interrupted, or the event carries no object.
 */
public class UpStrChannel {
    /** The queue identifier; the natives read it as the first instance word. */
    private int queue;

    public UpStrChannel() { queue = openObexQueue(); }

    public int queue() { return queue; }

    public ObexEvent next() { return nextObexEvent(queue); }

    public void close() { closeObexQueue(); }

    /** Closes the queue and answers 0. */
    public int closeQueue() { return closeObexQueueInt(); }

    private static native int openObexQueue();
    private native int closeObexQueueInt();
    private native void closeObexQueue();
    private native ObexEvent nextObexEvent(int queue);
}
