package com.veltra.jproc;

/**
 * A thread whose start starts a new Java process (the VM reads the process through word 25). As
 * the first thread of its process it starts the process's finalizer thread, then runs its target.
 */
public class JProcThread extends Thread {
    public JProcThread(JProc process, Runnable target) {
        super(process, target, process.getName());
        this.process = process;
    }

    /** Runs main's static main(String[]) with the arguments; what it throws is thrown on. */
    public static native void execmain(Class main, String[] args);

    public void run() {
        java.lang.ref.Finalizer.StartFinalizerThread();
        super.run();
    }
}
