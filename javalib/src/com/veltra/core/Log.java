package com.veltra.core;

import com.veltra.io.ConsoleStream;

/** Lines on the kernel debug channel, each written whole (its characters cut to 8 bits). */
public final class Log {
    private static final ConsoleStream channel = new ConsoleStream(ConsoleStream.SERIAL);

    private Log() {}

    public static void line(String text) {
        int n = text.length();
        byte[] bytes = new byte[n + 1];
        for (int i = 0; i < n; i++) bytes[i] = (byte) text.charAt(i);
        bytes[n] = (byte) '\n';
        channel.write(bytes, 0, bytes.length);
    }

    /** "WHAT failed: " and the throwable. */
    public static void failure(String what, Throwable t) {
        line(what + " failed: " + t);
    }
}
