package com.veltra.apps.suite;

import com.veltra.core.Platform;
import com.veltra.hw.vid.Damage;
import com.veltra.hw.vid.NativeDisplay;
import com.veltra.os.input.InputEvent;
import com.veltra.os.input.InputThread;
import com.veltra.os.input.KeyListener;
import com.veltra.svc.klvn.BrowserScreen;
import com.veltra.svc.klvn.BrowserSuite;
import com.veltra.svc.klvn.SuiteEvents;

/**
 * The browser suite on the handset's screen. {@link #open} starts the suite over the display's
 * frame buffer (its root view launches the browser application, or the toolkit's demo scene
 * that the boot names); while the window is open the frame buffer is pushed to the panel every
 * PUSH_MS milliseconds and the keypad's keys reach the suite as its Java key codes, except the
 * window's close key, which only asks for {@link #close}. Closing stops the suite.
 */
public final class SuiteWindow implements KeyListener, Runnable {
    public static final int WIDTH = 176, HEIGHT = 220;
    static final int PUSH_MS = 50;
    static final short WHITE = (short) 0xFFFF;
    /** No close key: every key goes to the suite. */
    public static final int NO_CLOSE_KEY = -1;

    /** Keypad code and Java key code: arrows, OK, soft keys, end (back), '*' and '#'. */
    private static final int[][] KEYS = {
        {0xE0B2, 38}, {0xE0B3, 40}, {0xE0B4, 37}, {0xE0B5, 39}, {0xE0A5, 114},
        {0xE0C1, 112}, {0xE0C4, 115}, {0xE0A7, 27}, {'*', 151}, {'#', 520},
    };

    private final SuiteEvents events = new SuiteEvents();
    private final NativeDisplay display;
    private final int closeKey;
    private BrowserSuite suite;
    private Thread pusher;
    private volatile boolean open;
    private volatile boolean closeWanted;
    private boolean browserSeen;

    public SuiteWindow(NativeDisplay display, int closeKey) {
        this.display = display;
        this.closeKey = closeKey;
    }

    /** The Java key code of a keypad code, or -1 for a key the suite does not take. */
    static long javaKey(int keypad) {
        if (keypad >= '0' && keypad <= '9') return keypad;
        for (int i = 0; i < KEYS.length; i++)
            if (KEYS[i][0] == keypad) return KEYS[i][1];
        return -1;
    }

    private static InputThread input() {
        return Platform.current.input();
    }

    /**
     * Starts the suite on the screen, cleared to white first (what the suite does not draw
     * stays white); returns once the suite stands with its root view.
     */
    public synchronized void open() throws InterruptedException {
        if (open) return;
        closeWanted = false;
        browserSeen = false;
        short[] fb = display.frameBufferShorts();
        for (int i = 0; i < WIDTH * HEIGHT; i++) fb[i] = WHITE;
        suite = BrowserSuite.launch(new BrowserScreen(fb, WIDTH * 2, WIDTH, HEIGHT));
        open = true;
        if (input() != null) input().addKeyListener(this);
        pusher = new Thread(this, "suite screen");
        pusher.start();
    }

    public boolean isOpen() {
        return open;
    }

    /**
     * Whether the window should close: its close key was pressed, or the browser application
     * that ran in it has quit.
     */
    public synchronized boolean closeWanted() {
        if (!open) return false;
        boolean browser = BrowserSuite.counter(5) == 1;
        if (browser) browserSeen = true;
        return closeWanted || (browserSeen && !browser);
    }

    /** Stops the suite and gives the screen back; returns once the suite is down. */
    public void close() throws InterruptedException {
        BrowserSuite s;
        Thread p;
        synchronized (this) {
            if (!open) return;
            open = false;
            s = suite;
            p = pusher;
            suite = null;
            pusher = null;
        }
        if (input() != null) input().removeKeyListener(this);
        p.join();
        s.shutdown();
    }

    /** Pushes the frame buffer to the panel while the window is open. */
    public void run() {
        Damage all = new Damage(0, 0, WIDTH, HEIGHT);
        while (open) {
            display.updateDisplay(0, all);
            try {
                Thread.sleep(PUSH_MS);
            } catch (InterruptedException e) {
                return;
            }
        }
    }

    public void input(InputEvent e) {
        if (!open) return;
        if (e.getKeyCode() == closeKey) {
            if (e.getType() == InputEvent.KEY_PRESS) closeWanted = true;
            return;
        }
        long key = javaKey(e.getKeyCode());
        if (key < 0) return;
        if (e.getType() == InputEvent.KEY_PRESS)
            events.postKeyDown(key);
        else if (e.getType() == InputEvent.KEY_RELEASE)
            events.postKeyUp(key);
    }
}
