package java.lang.ref;

/**
 * A reference object. The collector links discovered references through word 2 and hands the
 * cleared ones to the handler thread through the static pending list, under the static lock.
 */
public abstract class Reference {
    private Object referent;        // 0
    ReferenceQueue queue;           // 1
    private Reference discovered;   // 2 (the collector's)
    Reference next;                 // 3

    private static final Object lock = new Object();
    private static Reference pending;

    Reference(Object referent) { this(referent, null); }
    Reference(Object referent, ReferenceQueue queue) {
        this.referent = referent;
        this.queue = queue;
    }

    /** The next reference the collector cleared (word 2 links them), or null. */
    static native Reference getPending();

    public Object get() { return referent; }
    public void clear() { referent = null; }
    /** Whether the reference is on its queue now (put there and not yet taken). */
    public boolean isEnqueued() { return next != null; }
    public boolean enqueue() { return queue != null && queue.enqueue(this); }

    /** Started by the VM at start-up; the VM raises its priority above every Java thread. */
    static Thread StartReferenceHandler() {
        Thread handler = new ReferenceHandler();
        handler.setDaemon(true);
        handler.start();
        return handler;
    }

    private static final class ReferenceHandler extends Thread {
        ReferenceHandler() { super("Reference Handler"); }

        public void run() {
            for (;;) {
                Reference r;
                synchronized (lock) {
                    while (pending == null) {
                        try {
                            lock.wait();
                        } catch (InterruptedException e) {
                            // keep waiting
                        }
                    }
                    r = pending;
                    pending = r.discovered;
                    r.discovered = null;
                }
                r.enqueue();
            }
        }
    }
}
