package com.veltra.os;

import com.veltra.core.ListenerList;
import com.veltra.core.Log;

/**
 * A thread that waits on one device event object and tells its listeners each state it finds
 * changed (the USB state word also changes with the mode name, configured and suspended flags),
 * and at its start the state it finds when that is not the idle state 0.
 * The listeners run outside the object's monitor, so a driver's post never waits for them.
 */
public abstract class DeviceEventWaiter extends Thread {
    private static final class Listeners extends ListenerList {
        private final String device;
        Listeners(String device) {
            super(device + " events");
            this.device = device;
        }
        protected void call(Object listener, Object news) {
            ((DeviceEventListener) listener).deviceEvent(device, ((Integer) news).intValue());
        }
    }

    private final Object object;
    private final Listeners listeners;
    private int last;
    private String lastMode;

    protected DeviceEventWaiter(String device, Object object) {
        super(device + " events");
        this.object = object;
        listeners = new Listeners(device);
        setDaemon(true);
    }

    /** The device's state as its getters read it now. */
    protected abstract int state();

    /** The USB mode name (read beside the state); null for the others. */
    protected String mode() { return null; }

    public final Object object() { return object; }

    public void addListener(DeviceEventListener listener) { listeners.add(listener); }

    public void removeListener(DeviceEventListener listener) { listeners.remove(listener); }

    private boolean changed(int now, String mode) {
        return now != last || (mode != null && !mode.equals(lastMode));
    }

    public void run() {
        synchronized (object) {
            last = state();
            lastMode = mode();
        }
        // A device already past its idle state 0 when the waiter starts (a card mounted during
        // start-up) is told as found: its listeners learn it as they would have from the post.
        if (last != 0) tell(last);
        for (;;) {
            int now;
            String mode;
            try {
                synchronized (object) {
                    now = state();
                    mode = mode();
                    while (!changed(now, mode)) {
                        object.wait();
                        now = state();
                        mode = mode();
                    }
                }
            } catch (InterruptedException e) {
                continue;
            }
            last = now;
            lastMode = mode;
            tell(now);
        }
    }

    private void tell(int state) {
        try {
            listeners.fire(new Integer(state));
        } catch (ThreadDeath death) {
            throw death;
        } catch (Throwable t) {
            Log.failure(getName(), t);
        }
    }

    /** The waiters of the four device event objects, made and not yet started. */
    public static DeviceEventWaiter[] makeAll() {
        final USB usb = USB.createInstance();
        final IrDA irda = IrDA.createInstance();
        final NetworkTraffic traffic = NetworkTraffic.createInstance();
        final HD hd = HD.createInstance();
        return new DeviceEventWaiter[] {
            new DeviceEventWaiter("USB", usb) {
                protected int state() {
                    return USB.getState() | USB.getConfigured() << 8 | USB.getSuspended() << 9;
                }
                protected String mode() { return USB.getModeName(); }
            },
            new DeviceEventWaiter("IrDA", irda) {
                protected int state() { return IrDA.getState(); }
            },
            new DeviceEventWaiter("NetworkTraffic", traffic) {
                protected int state() { return NetworkTraffic.getStatus(); }
            },
            new DeviceEventWaiter("HD", hd) {
                protected int state() { return HD.getState(); }
            },
        };
    }
}
