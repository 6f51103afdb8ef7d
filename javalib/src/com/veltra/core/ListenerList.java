package com.veltra.core;

import java.util.Vector;

/**
 * Listeners of one kind of news, called in the order they were added. A listener that throws is
 * reported on the debug channel and removed; the others, and the thread that delivers, go on.
 */
public abstract class ListenerList {
    private final String what;
    private final Vector listeners = new Vector();

    protected ListenerList(String what) { this.what = what; }

    public synchronized void add(Object listener) {
        if (listener == null) throw new NullPointerException();
        listeners.addElement(listener);
    }

    public synchronized boolean remove(Object listener) {
        return listeners.removeElement(listener);
    }

    public synchronized int size() { return listeners.size(); }

    /** Calls one listener with the news. */
    protected abstract void call(Object listener, Object news) throws Exception;

    /** Hands the news to every listener; answers how many took it without throwing. */
    public int fire(Object news) {
        Object[] now;
        synchronized (this) {
            now = new Object[listeners.size()];
            listeners.copyInto(now);
        }
        int delivered = 0;
        for (int i = 0; i < now.length; i++) {
            try {
                call(now[i], news);
                delivered++;
            } catch (ThreadDeath death) {
                throw death;
            } catch (Throwable t) {
                remove(now[i]);
                Log.line(what + ": listener " + now[i].getClass().getName() + " threw " + t
                         + "; removed");
            }
        }
        return delivered;
    }
}
