package java.lang.ref;

/** Where cleared references are put for their owners. */
public class ReferenceQueue {
    private Reference head;

    public ReferenceQueue() {}

    synchronized boolean enqueue(Reference r) {
        if (r.queue != this) return false;
        r.queue = null;
        r.next = head == null ? r : head;
        head = r;
        notifyAll();
        return true;
    }

    public synchronized Reference poll() {
        Reference r = head;
        if (r == null) return null;
        head = r.next == r ? null : r.next;
        r.next = null;
        return r;
    }

    public synchronized Reference remove() throws InterruptedException {
        while (head == null) wait(0);
        return poll();
    }

    /** The next reference, waiting up to timeout milliseconds (0: for ever); null when none came. */
    public synchronized Reference remove(long timeout) throws InterruptedException {
        if (timeout < 0) throw new IllegalArgumentException("Negative timeout value");
        if (timeout == 0) return remove();
        long end = System.currentTimeMillis() + timeout;
        for (long left = timeout; head == null && left > 0; left = end - System.currentTimeMillis()) wait(left);
        return poll();
    }
}
