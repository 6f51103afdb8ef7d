package com.veltra.apps.idle;

import com.veltra.apps.suite.SuiteWindow;
import com.veltra.core.Log;
import com.veltra.core.Platform;
import com.veltra.hw.vid.Damage;
import com.veltra.hw.vid.NativeDisplay;
import com.veltra.os.DeviceEventListener;
import com.veltra.os.DeviceEventWaiter;
import com.veltra.os.HD;
import com.veltra.os.input.InputEvent;
import com.veltra.os.input.KeyListener;
import com.veltra.svc.klvn.BrowserSuite;
import com.veltra.svc.klvn.SmsReceiver;
import com.veltra.svc.pwr.PowerListener;
import com.veltra.svc.pwr.PowerStatusData;
import com.veltra.svc.pwr.PowerService;

/**
 * The idle screen: the operator line, the clock (hours and minutes of the system time), the
 * battery with the charger's state and the SD card's state, drawn again when one of them
 * changes. The left soft key starts the browser: the browser suite takes the screen and the
 * keys (its root view launches the browser application with its home page) until the end key is
 * pressed or the browser quits, and then the suite is stopped and the idle screen drawn again.
 * Other keys do nothing here; each press is logged on the debug channel.
 *
 * Layout on the 176 x 220 screen (RGB565): a bar of BAR colour over rows 0-19 with the operator
 * line at (4, 6) and the battery at (140, 5) - (171, 14): an outline, and inside it a fill of
 * level * 28 / 100 pixels from x 142 (CHARGING colour with a charger, else WHITE); the clock in
 * dots of 4 pixels centred at row 80; the card line at (4, 204); BACKGROUND elsewhere.
 */
public final class IdleScreen implements KeyListener, PowerListener, DeviceEventListener {
    static final short BACKGROUND = (short) 0x0841;
    static final short BAR = (short) 0x0010;
    static final short WHITE = (short) 0xFFFF;
    static final short CHARGING = (short) 0x07E0;
    static final int WIDTH = 176, HEIGHT = 220;
    static final int LEFT_SOFT_KEY = 0xE0C1, END_KEY = 0xE0A7;
    static final int IDLE_MS = 1000, BROWSER_MS = 200;

    private final NativeDisplay display = new NativeDisplay();
    private final short[] fb = display.frameBufferShorts();
    private final Damage all = new Damage(0, 0, WIDTH, HEIGHT);
    private final PowerStatusData power = PowerService.getPowerStatus();
    // The operator line, asked of the modem.
    private final Operator operator = new Operator(this);
    private int card = HD.getState();
    private String shown = "";
    private final SuiteWindow browser = new SuiteWindow(display, END_KEY);
    private volatile boolean browserWanted;

    private IdleScreen() {}

    public static void main(String[] args) {
        if (BrowserSuite.bootScene().length() > 0) {
            Log.line("idle: the browser suite holds the screen");
            return;
        }
        IdleScreen idle = new IdleScreen();
        Platform p = Platform.current;
        if (p.input() != null) p.input().addKeyListener(idle);
        if (p.power() != null) p.power().addListener(idle);
        DeviceEventWaiter hd = p.device("HD");
        if (hd != null) hd.addListener(idle);
        idle.operator.start();
        // Short messages the modem received go to the browser suite's SMS layer.
        SmsReceiver.begin();
        Log.line("idle: screen shown");
        for (;;) {
            idle.step();
            try {
                synchronized (idle) {
                    idle.wait(idle.browser.isOpen() || idle.browserWanted ? BROWSER_MS : IDLE_MS);
                }
            } catch (InterruptedException e) {
                // look again
            }
        }
    }

    /** Opens or closes the browser when asked, else draws the screen when it changed. */
    private void step() {
        try {
            if (browserWanted && !browser.isOpen()) {
                Log.line("idle: starting the browser");
                synchronized (this) { // no drawing of the idle screen meanwhile
                    browser.open();
                }
                browserWanted = false;
                Log.line("idle: browser started");
            } else if (browser.isOpen() && browser.closeWanted()) {
                browser.close();
                Log.line("idle: browser closed");
                synchronized (this) {
                    shown = "";
                }
            }
        } catch (InterruptedException e) {
            return;
        } catch (RuntimeException e) {
            browserWanted = false;
            Log.line("idle: the browser failed: " + e);
        }
        draw();
    }

    private static String two(long n) { return n < 10 ? "0" + n : String.valueOf(n); }

    private String clock() {
        long minutes = System.currentTimeMillis() / 60000;
        return two(minutes / 60 % 24) + ":" + two(minutes % 60);
    }

    private String cardText() {
        switch (card) {
        case HD.SCANNING: return "SD CARD: READING";
        case HD.MOUNTED: return "SD CARD: READY";
        case HD.UNUSABLE: return "SD CARD: UNUSABLE";
        default: return "SD CARD: NONE";
        }
    }

    /** Draws the screen when what it shows changed. */
    synchronized void draw() {
        if (browser.isOpen()) return; // the browser suite holds the screen
        int level = power == null ? 0 : Math.min(Math.max(power.getLevel(), 0), 100);
        boolean charger = power != null && power.hasCharger();
        String op = operator.current();
        String now = op + "|" + clock() + "|" + level + "|" + charger + "|" + cardText();
        if (now.equals(shown)) return;
        shown = now;
        Font.fill(fb, WIDTH, 0, 0, WIDTH, HEIGHT, BACKGROUND);
        Font.fill(fb, WIDTH, 0, 0, WIDTH, 20, BAR);
        Font.draw(fb, WIDTH, op.toUpperCase(), 4, 6, 1, WHITE);
        Font.fill(fb, WIDTH, 140, 5, 32, 1, WHITE);
        Font.fill(fb, WIDTH, 140, 14, 32, 1, WHITE);
        Font.fill(fb, WIDTH, 140, 5, 1, 10, WHITE);
        Font.fill(fb, WIDTH, 171, 5, 1, 10, WHITE);
        Font.fill(fb, WIDTH, 142, 7, level * 28 / 100, 6, charger ? CHARGING : WHITE);
        String time = clock();
        Font.draw(fb, WIDTH, time, (WIDTH - Font.width(time, 4)) / 2, 80 - 14, 4, WHITE);
        Font.draw(fb, WIDTH, cardText(), 4, 204, 1, WHITE);
        display.updateDisplay(0, all);
    }

    public void input(InputEvent e) {
        if (browser.isOpen() || e.getType() != InputEvent.KEY_PRESS) return;
        if (e.getKeyCode() == LEFT_SOFT_KEY) {
            browserWanted = true;
            synchronized (this) {
                notifyAll();
            }
            return;
        }
        Log.line("idle: key 0x" + Integer.toHexString(e.getKeyCode()) + " ignored");
    }

    public void powerChanged(PowerStatusData status) { draw(); }

    public void deviceEvent(String device, int state) {
        card = state;
        draw();
    }
}
