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
}
