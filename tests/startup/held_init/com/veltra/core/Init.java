package com.veltra.core;

import com.veltra.io.ConsoleStream;

/**
 * The class library's first program for tests that talk to a running handset: it says that Java
 * runs, as the library's own does, and stays for twenty seconds before it returns, so that the
 * handset is up long enough for a host to open its ports and hold a conversation between two
 * restarts.
 */
public final class Init {
    private Init() {}

    public static void main(String[] args) {
        ConsoleStream out = new ConsoleStream(1);
        String line = "Init: the Java side is running\n";
        for (int i = 0; i < line.length(); i++) out.write(line.charAt(i));
        long end = System.currentTimeMillis() + 20000;
        for (long now = System.currentTimeMillis(); now < end; now = System.currentTimeMillis()) {
            try {
                Thread.sleep(end - now);
            } catch (InterruptedException e) {
                // sleep out the rest
            }
        }
    }
}
