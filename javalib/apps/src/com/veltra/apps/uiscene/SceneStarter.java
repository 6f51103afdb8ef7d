package com.veltra.apps.uiscene;

import com.veltra.core.Log;
import com.veltra.core.Platform;
import com.veltra.hw.vid.Damage;
import com.veltra.hw.vid.NativeDisplay;
import com.veltra.os.input.InputEvent;
import com.veltra.os.input.KeyListener;
import com.veltra.svc.klvn.BrowserScreen;
import com.veltra.svc.klvn.BrowserSuite;
import com.veltra.svc.klvn.SuiteEvents;

/**
 * Starts the browser suite when the boot names one of the toolkit's demo scenes, which the
 * suite then shows in place of the browser; without one it does nothing. The suite draws into
 * the display's frame buffer, which is pushed to the panel every PUSH_MS milliseconds; the
 * keypad's keys reach the suite as its Java key codes.
 */
public final class SceneStarter implements KeyListener {
    static final int WIDTH = 176, HEIGHT = 220;
    static final int PUSH_MS = 50;

    /** Keypad code and Java key code: arrows, OK, soft keys, back, '*' and '#'. */
    private static final int[][] KEYS = {
        {0xE0B2, 38}, {0xE0B3, 40}, {0xE0B4, 37}, {0xE0B5, 39}, {0xE0A5, 114},
        {0xE0C1, 112}, {0xE0C4, 115}, {0xE0A7, 27}, {'*', 151}, {'#', 520},
    };

    private final SuiteEvents events = new SuiteEvents();

    private SceneStarter() {}

    /** The Java key code of a keypad code, or -1 for a key the suite does not take. */
    static long javaKey(int keypad) {
        if (keypad >= '0' && keypad <= '9') return keypad;
        for (int i = 0; i < KEYS.length; i++)
            if (KEYS[i][0] == keypad) return KEYS[i][1];
        return -1;
    }

    public void input(InputEvent e) {
        long key = javaKey(e.getKeyCode());
        if (key < 0) return;
        if (e.getType() == InputEvent.KEY_PRESS)
            events.postKeyDown(key);
        else if (e.getType() == InputEvent.KEY_RELEASE)
            events.postKeyUp(key);
    }

    public static void main(String[] args) throws InterruptedException {
        String scene = BrowserSuite.bootScene();
        if (scene.length() == 0) return;
        NativeDisplay display = new NativeDisplay();
        short[] fb = display.frameBufferShorts();
        BrowserSuite.launch(new BrowserScreen(fb, WIDTH * 2, WIDTH, HEIGHT));
        Platform p = Platform.current;
        if (p.input() != null) p.input().addKeyListener(new SceneStarter());
        Log.line("uiscene: " + scene + " shown");
        Damage all = new Damage(0, 0, WIDTH, HEIGHT);
        for (;;) {
            display.updateDisplay(0, all);
            Thread.sleep(PUSH_MS);
        }
    }
}
