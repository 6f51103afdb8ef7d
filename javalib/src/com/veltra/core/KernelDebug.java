package com.veltra.core;

/**
 * Stops of the system from Java. panic stops it with the message as the reason; kprint_str and
 * write must never be reached from Java (the console streams write the kernel debug channel) and
 * stop the system when they are.
 */
public final class KernelDebug {
    private KernelDebug() {}
    public static native void panic(String message);
    public static native void kprint_str(String text);
    public static native void write(int b);
}
