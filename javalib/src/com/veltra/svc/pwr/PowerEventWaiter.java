package com.veltra.svc.pwr;

import com.veltra.core.ListenerList;

/** The thread that waits for the battery monitor's reports and tells the power listeners. */
public final class PowerEventWaiter extends Thread {
    private static final class Listeners extends ListenerList {
        Listeners() { super("power events"); }
        protected void call(Object listener, Object news) {
            ((PowerListener) listener).powerChanged((PowerStatusData) news);
        }
    }

    private final PowerStatusData status;
    private final Listeners listeners = new Listeners();

    public PowerEventWaiter(PowerStatusData status) {
        super("power events");
        if (status == null) throw new NullPointerException("power status");
        this.status = status;
        setDaemon(true);
    }

    public PowerStatusData status() { return status; }

    public void addListener(PowerListener l) { listeners.add(l); }
    public void removeListener(PowerListener l) { listeners.remove(l); }

    public void run() {
        for (;;) {
            try {
                synchronized (status) { status.wait(); }
            } catch (InterruptedException e) {
                continue;
            }
            listeners.fire(status);
        }
    }
}
