package com.veltra.core;

import com.veltra.io.ConsoleStream;

/**
 * The first Java program of the test flash image: it says that Java runs and then stays, so
 * that the handset boots once and tests that watch its screen and devices see one boot.
 */
public final class Init {
    private Init() {}

    public static void main(String[] args) {
        ConsoleStream out = new ConsoleStream(1);
        String line = "Init: the Java side is running and stays\n";
        for (int i = 0; i < line.length(); i++) out.write(line.charAt(i));
        for (;;) {
            try {
                Thread.sleep(10000);
            } catch (InterruptedException e) {
                // keep waiting
            }
        }
    }
}
