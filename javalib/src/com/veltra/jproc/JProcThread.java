package com.veltra.jproc;

/** A thread whose start starts a new Java process (the VM reads the process through word 25). */
public class JProcThread extends Thread {
    public JProcThread(JProc process, Runnable target) {
        super(process, target, process.getName());
    }
}
