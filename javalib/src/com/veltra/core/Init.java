package com.veltra.core;

import com.veltra.io.ConsoleStream;

/**
 * The first Java code: the VM calls main when it has started. Until the platform's start-up
 * lives here, main says that Java runs and returns after a pause (which lets the threads below
 * it run before the system stops and restarts).
 */
public final class Init {
    private Init() {}

    public static void main(String[] args) {
        ConsoleStream out = new ConsoleStream(1);
        String line = "Init: the Java side is running\n";
        for (int i = 0; i < line.length(); i++) out.write(line.charAt(i));
        try {
            Thread.sleep(100);
        } catch (InterruptedException e) {
            // returning is all that is left to do
        }
    }
}
