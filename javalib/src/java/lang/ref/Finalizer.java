package java.lang.ref;

import com.veltra.jproc.JProc;

/**
 * Registers every new object of a class with a finalize method (called by the VM). The
 * registered references stay reachable through their process's list until they have run; the
 * collector makes a reference pending once its object is otherwise unreachable, the reference
 * handler enqueues it, and the process's finalizer thread runs the object's finalize.
 */
public final class Finalizer extends FinalReference {
    private static final Object lock = new Object();
    private static Finalizer unfinalized;
    private Finalizer prev, nextRegistered;

    private Finalizer(Object referent, ReferenceQueue queue) { super(referent, queue); }

    static void register(Object object) {
        Finalizer f = new Finalizer(object, JProc.current().finalizerQueue());
        synchronized (lock) {
            f.nextRegistered = unfinalized;
            if (unfinalized != null) unfinalized.prev = f;
            unfinalized = f;
        }
    }

    /** Starts the calling process's finalizer thread (when it has none yet). */
    public static void StartFinalizerThread() {
        JProc.current().finalizerQueue();
    }

    /** Runs the finalizer of a reference taken from a process's finalizer queue. */
    public static void run(Reference r) {
        if (r instanceof Finalizer) ((Finalizer) r).runFinalizer();
    }

    private void runFinalizer() {
        synchronized (lock) {
            if (prev != null) prev.nextRegistered = nextRegistered; else unfinalized = nextRegistered;
            if (nextRegistered != null) nextRegistered.prev = prev;
            prev = nextRegistered = null;
        }
        Object object = get();
        clear();
        if (object != null) {
            try {
                invokeFinalizeMethod(object);
            } catch (Throwable e) {
                // an exception of a finalizer is ignored
            }
        }
    }

    private static native void invokeFinalizeMethod(Object object);
}
