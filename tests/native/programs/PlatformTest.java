import com.veltra.core.AppTable;
import com.veltra.os.HD;
import com.veltra.os.OsEvent;
import com.veltra.os.OsEventListener;
import com.veltra.os.OsEventReader;
import com.veltra.os.USB;
import com.veltra.os.input.InputEvent;
import com.veltra.os.input.InputQueue;
import com.veltra.os.powermgmt.PolicyManager;
import com.veltra.svc.pwr.PowerService;

/**
 * The platform start's Java side: OS event records parsed or passed on as text, listeners that
 * throw reported and removed, the application table's lines; and the input, device event and
 * power natives as a Java program sees them.
 */
public class PlatformTest {
    static final class Recorder implements OsEventListener {
        final StringBuffer seen = new StringBuffer();
        public void osEvent(OsEvent e) {
            seen.append(e.parsed() ? e.kind + "|" + e.event + "|" + e.number : "text:" + e.text)
                .append(';');
        }
    }

    static class Thrower implements OsEventListener {
        int calls;
        final RuntimeException what;
        Thrower(RuntimeException what) { this.what = what; }
        public void osEvent(OsEvent e) {
            calls++;
            throw what;
        }
    }

    static void parsing() {
        String[][] cases = {
            // text, kind, event, number (null kind: kept as text)
            {"uart OSAdd 3", "uart", "OSAdd", "3"},
            {"AudioEvent headsetConnected 0", "AudioEvent", "headsetConnected", "0"},
            {"ffs add -1", "ffs", "add", "-1"},
            {"kind two words 12", "kind", "two words", "12"},
            {"uart OSAdd", null, null, null},
            {"uart OSAdd x3", null, null, null},
            {"3", null, null, null},
            {"", null, null, null},
            {" OSAdd 3", null, null, null},
            {"uart OSAdd ", null, null, null},
            {"uart  3", null, null, null},
            {"uart OSAdd 99999999999", null, null, null},
        };
        for (int i = 0; i < cases.length; i++) {
            OsEvent e = OsEvent.parse(cases[i][0]);
            String what = "parse '" + cases[i][0] + "'";
            Check.eq(what + " text", e.text, cases[i][0]);
            Check.eq(what + " parsed", e.parsed(), cases[i][1] != null);
            Check.eq(what + " kind", e.kind, cases[i][1]);
            Check.eq(what + " event", e.event, cases[i][2]);
            Check.eq(what + " number", e.number, cases[i][3] == null ? 0 : Integer.parseInt(cases[i][3]));
        }
    }

    static void listeners() {
        OsEventReader reader = new OsEventReader();
        Recorder uart = new Recorder(), all = new Recorder(), usb = new Recorder();
        Thrower bad = new Thrower(new IllegalStateException("listener broke"));
        reader.addListener("uart", bad);
        reader.addListener("uart", uart);
        reader.addListener("usb", usb);
        reader.addListener(null, all);
        reader.deliver("uart OSAdd 3");
        reader.deliver("no number here");
        reader.deliver("uart OSDel 3");
        reader.deliver("usb OSAdd 7");
        Check.eq("a throwing listener was called once, then removed", bad.calls, 1);
        Check.eq("the kind's other listener gets every record", uart.seen.toString(),
                 "uart|OSAdd|3;uart|OSDel|3;");
        Check.eq("other kinds stay apart", usb.seen.toString(), "usb|OSAdd|7;");
        Check.eq("the listeners of every record get the text that does not parse",
                 all.seen.toString(), "uart|OSAdd|3;text:no number here;uart|OSDel|3;usb|OSAdd|7;");
        // A listener of every record that throws an Error goes too; the others stay.
        Thrower worse = new Thrower(null) {
            public void osEvent(OsEvent e) {
                calls++;
                throw new StackOverflowError();
            }
        };
        reader.addListener(null, worse);
        reader.deliver("x y 1");
        reader.deliver("x y 2");
        Check.eq("an Error in a listener removes it", worse.calls, 1);
        Check.eq("and the reader goes on", all.seen.toString().endsWith("x|y|1;x|y|2;"), true);
    }

    static void table() {
        AppTable t = AppTable.parse("# the applications\n\n  idle  com.veltra.apps.IdleScreen\n"
                                    + "lonely\nlist t.ListRoot /sd  -a\t\n#idle2 x.Y\n");
        Check.eq("table entries", t.size(), 2);
        Check.eq("first name", t.names[0], "idle");
        Check.eq("first class", t.classes[0], "com.veltra.apps.IdleScreen");
        Check.eq("first arguments", t.arguments[0].length, 0);
        Check.eq("second arguments", t.arguments[1].length, 2);
        Check.eq("second argument 1", t.arguments[1][0], "/sd");
        Check.eq("second argument 2", t.arguments[1][1], "-a");
        Check.eq("not debuggable", t.debugOptions[0] == null, true);
        Check.eq("an empty table", AppTable.parse("").size(), 0);
        AppTable d = AppTable.parse("dbg --debug port=8000 --debug suspend=n t.Main a\n"
                                    + "odd --debug\nplain --debugx t.P\n");
        Check.eq("debuggable entries", d.size(), 3);
        Check.eq("debuggable class", d.classes[0], "t.Main");
        Check.eq("debuggable arguments", d.arguments[0].length, 1);
        Check.eq("debuggable argument", d.arguments[0][0], "a");
        Check.eq("debug options", d.debugOptions[0].length, 2);
        Check.eq("debug option 1", d.debugOptions[0][0], "port=8000");
        Check.eq("debug option 2", d.debugOptions[0][1], "suspend=n");
        // "--debug" without an option is the class; another word is not an option.
        Check.eq("a lone --debug", d.classes[1], "--debug");
        Check.eq("not an option", d.classes[2], "--debugx");
        Check.eq("not an option, no options", d.debugOptions[2] == null, true);
    }

    static void input() throws InterruptedException {
        Thread.sleep(1); // the clock of a fresh run starts at 0
        InputQueue q = InputQueue.create(8);
        Check.eq("a private queue", q != null, true);
        InputEvent e = new InputEvent(InputEvent.KEY_PRESS, 0x35, 0x35);
        q.post(e);
        InputEvent got = new InputEvent();
        q.next(got);
        Check.eq("posted type", got.getType(), InputEvent.KEY_PRESS);
        Check.eq("posted key code", got.getKeyCode(), 0x35);
        Check.eq("posted character", got.getCharacter(), 0x35);
        Check.eq("time 0 stamped when queued", got.getTime() != 0, true);
        InputEvent later = new InputEvent(InputEvent.KEY_RELEASE, 0xE0B2, 0);
        later.setTime(0x123456789L);
        q.post(later);
        q.next(got);
        Check.eq("a given time stays", got.getTime(), 0x123456789L);
        Check.eq("a released special key", got.getKeyCode(), 0xE0B2);

        InputEvent r = new InputEvent(InputEvent.KEY_PRESS, 0x31, 0x31);
        q.remap(r, new char[] {0x31, 0x41, 0x41, 0x42});
        Check.eq("remap follows the pairs in order", r.getKeyCode(), 0x42);
        Check.eq("remap keeps the character", r.getCharacter(), 0x31);
        Check.eq("remap keeps the type", r.getType(), InputEvent.KEY_PRESS);
        InputEvent none = new InputEvent(InputEvent.KEY_PRESS, 0x39, 0x39);
        q.remap(none, new char[0]);
        Check.eq("no pairs: nothing", none.getKeyCode(), 0x39);
        Check.eq("a new queue's remap table", q.remapTable().length, 0);
        refusals(q);

        int[] special = InputQueue.specialKeys();
        Check.eq("18 special keys", special.length, 18);
        Check.eq("the first special key", special[0], 0xE04C);
        char[] c1 = InputQueue.keyChars1();
        Check.eq("key characters 1", c1.length == 2 && c1[0] == 0x20 && c1[1] == 0x30, true);
        Check.eq("key characters 2 and 3", InputQueue.keyChars2().length + InputQueue.keyChars3().length, 0);
    }

    // Events from Java are checked before they reach the kernel queue: nothing is posted.
    static void refusals(InputQueue q) throws InterruptedException {
        Object[][] bad = {
            { new InputEvent(0, 0x35, 0x35), "input event type" },
            { new InputEvent(404, 0x35, 0x35), "input event type" },
            { new InputEvent(InputEvent.KEY_PRESS, 0x10035, 0x35), "key code" },
            { new InputEvent(InputEvent.KEY_PRESS, -1, 0x35), "key code" },
            { new InputEvent(InputEvent.KEY_REPEAT, 0x35, 0x12345), "key code" } };
        for (int i = 0; i < bad.length; i++) {
            Throwable t = null;
            try { q.post((InputEvent) bad[i][0]); } catch (Throwable e) { t = e; }
            Check.raised("refused event " + i, t, "java.lang.IllegalArgumentException", (String) bad[i][1]);
        }
        Throwable t = null;
        try { q.postKey(InputEvent.KEY_PRESS, 0x20000, 0); } catch (Throwable e) { t = e; }
        Check.raised("refused key", t, "java.lang.IllegalArgumentException", "key code");
        t = null;
        try { q.postKey(500, 0x35, 0x35); } catch (Throwable e) { t = e; }
        Check.raised("pointer type as a key", t, "java.lang.IllegalArgumentException", "input event type");
        t = null;
        try { q.postPointer(1, 70000, 1, 0); } catch (Throwable e) { t = e; }
        Check.raised("pointer off the 16 bits", t, "java.lang.IllegalArgumentException", "pointer position");
        t = null;
        InputEvent r = new InputEvent(InputEvent.KEY_PRESS, 0x31, 0x31);
        try { q.remap(r, new char[] {0x31, 0x41, 0x77}); } catch (Throwable e) { t = e; }
        Check.raised("odd remap pairs", t, "java.lang.IllegalArgumentException", "remap pairs");
        Check.eq("refused remap changed nothing", r.getKeyCode(), 0x31);
        // Only the good event after them arrives.
        q.postKey(InputEvent.KEY_PRESS, 0xE0B2 + 0x100, 0);
        InputEvent got = new InputEvent();
        q.next(got);
        Check.eq("the good key after the refusals", got.getKeyCode(), 0xE1B2);
    }

    static void devices() {
        Check.eq("USB mode before any post", USB.getModeName(), "Unknown");
        Check.eq("USB state before any post", USB.getState(), 0);
        HD hd = HD.createInstance();
        Check.eq("an HD event object", hd != null, true);
        Check.eq("a second one replaces it", HD.createInstance() != hd, true);
    }

    static void power() {
        PolicyManager pm = new PolicyManager();
        Check.eq("policy 0 is none", pm.enablePolicy(0), false);
        Check.eq("nor a made-up number", pm.disablePolicy(0x10001234), false);
        Check.eq("deleting none", pm.deletePolicy(77), false);
        Check.eq("resetting none", pm.resetPolicy(0), false);
        Check.eq("RTC drift 0", PowerService.getRtcDrift(), 0);
        Check.eq("a power status object", PowerService.getPowerStatus() != null, true);
        Throwable t = null;
        try {
            pm.createPolicy(null, null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("a null condition", t, "java.lang.NullPointerException", null);
    }

    public static void main(String[] args) throws Exception {
        parsing();
        listeners();
        table();
        input();
        devices();
        power();
        Check.done();
    }
}
