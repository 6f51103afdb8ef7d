package com.veltra.jproc;

/**
 * What the VM counted of one Java process, as of the latest update. The counters are copied
 * from the process's kernel group as they are; those of a process that has ended stay as they
 * were last read.
 */
public final class ProcessStatistics {
    private int unused0, unused1, unused2, unused3, unused4, unused5;
    private int record; // 6: the process's kernel group
    private int unused7, unused8, unused9, unused10, unused11, unused12, unused13, unused14;
    private int unused15, unused16, unused17, unused18, unused19;
    private int threadsStarted; // 20
    private int threadsEnded;   // 21
    private int threadsLive;    // 22
    private int threadsPeak;    // 23
    private int objects;        // 24: objects and arrays allocated
    private int bytes;          // 25: their bytes
    private int classes;        // 26: classes defined
    private int exceptions;     // 27: exceptions raised
    private int uncaught;       // 28: threads ended by an exception
    private int unused29;
    private int statics;        // 30: copies of per-process statics made
    private int unused31;
    private int collections;    // 32: collections its threads ran
    private int waits;          // 33: Object.wait calls
    private int startMillis;    // 34: the up time at the process's start

    ProcessStatistics(int record) { this.record = record; }

    /** Reads the counters again; IllegalStateException once the process has ended. */
    public native void update();

    public int threadsStarted() { return threadsStarted; }
    public int threadsEnded() { return threadsEnded; }
    public int threadsLive() { return threadsLive; }
    public int threadsPeak() { return threadsPeak; }
    public int objectsAllocated() { return objects; }
    public int bytesAllocated() { return bytes; }
    public int classesDefined() { return classes; }
    public int exceptionsRaised() { return exceptions; }
    public int uncaughtExceptions() { return uncaught; }
    public int staticsCopies() { return statics; }
    public int collections() { return collections; }
    public int waits() { return waits; }
    public long startMillis() { return startMillis & 0xFFFFFFFFL; }
}
