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

    public void run() {
        JProc started = (JProc) process;
        started.init0(started.debugFlags(), 0);
        super.run();
    }
}
