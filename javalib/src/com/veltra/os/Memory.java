package com.veltra.os;

/**
 * The kernel's memory: collections and dumps, the heap statistics, another thread's stack, and
 * the kernel's memory counters. The object that {@link #createInstance} answers is the kernel's
 * statistics record itself: each field reads the counter as it is now.
 */
public final class Memory {
    public int heapBytes;            // 0: heap pages mapped on demand or by region breaks, in bytes
    public int stackPages;           // 1
    public int freePages;            // 2
    public int reservedPages;        // 3
    public int totalPages;           // 4
    public int pagedCodePages;       // 5
    public int framesInService;      // 6
    public int evictions;            // 7
    public int softFaults;           // 8
    public int kernelAllocCount;     // 9
    public int kernelAllocBytes;     // 10
    public int javaAllocCount;       // 11
    public int javaAllocBytes;       // 12
    public int largeBytes;           // 13
    public int largeCount;           // 14
    public int zoneBytes;            // 15
    public int zoneWastedBytes;      // 16
    public int javaAllocCountAfterGc; // 17
    public int javaAllocBytesAfterGc; // 18
    public int handlesUsed;          // 19
    public int handlesTotal;         // 20
    public int ramfsPages;           // 21
    public int lowMemoryEntries;     // 22
    public int criticalReports;      // 23
    public int gcStartMillis;        // 24
    public int gcStoppedMicros;      // 25
    public int gcRestMicros;         // 26

    private Memory() {}

    /** The live counters; null when the class cannot be found. */
    public static native Memory createInstance();

    /** A garbage collection. */
    public static native void gc();
    /** A garbage collection that first clears the soft references. */
    public static native void gcClearingSoftReferences();
    /** A collection that prints every root and every reachable object. */
    public static native void dumpHeap();
    /** The kernel heap's allocation trace (not in this build: says so). */
    public static native void traceMalloc(boolean on);
    /** Prints the kernel heap's blocks, then every live Java object. */
    public static native void dumpMalloc();
    /**
     * Records the stack of another thread in the throwable and answers it; null for a null thread;
     * a thread that is not alive leaves the throwable as it was.
     */
    public static native Throwable fillInStackTrace(Throwable throwable, Thread thread);
    /** The heap statistics: arrays by element type, then the instances of each loaded class. */
    public static native memTableStat[] heapStatistics();

    /** A word that older callers read: always 0. */
    public static native int reservedWord();
    /** Calls kept for older programs; they do nothing. */
    public static native void reserved1();
    public static native void reserved2();
    public static native void reserved3();
    public static native void reserved4();
}
