package com.veltra.jproc;

/**
 * A thread whose start starts a new Java process (the VM reads the process through word 25). As
 * the first thread of its process it starts the process's finalizer thread and, in a debuggable
 * process, its debugger agent, then runs its target.
 */
public class JProcThread extends Thread {
    public JProcThread(JProc process, Runnable target) {
        super(process, target, process.getName());
        this.process = process;
    }

    /** Runs main's static main(String[]) with the arguments; what it throws is thrown on. */
    public static native void execmain(Class main, String[] args);

    /**
     * In a debuggable process: starts its debugger thread and waits as its options say (until a
     * debugger resumes the process, unless "suspend=n").
     */
    private static native void startDebugger();

    public void run() {
        java.lang.ref.Finalizer.StartFinalizerThread();
        startDebugger();
        super.run();
    }
}
