import com.veltra.core.SysProps;
import com.veltra.core.VmControl;
import com.veltra.os.RawFlash;
import com.veltra.os.Vibrator;

/**
 * The platform's property array and System's view of it, the VM control commands and their
 * refusals, the member lookups, and the vibrator and raw flash natives as jrun's handset has
 * them (no NOR flash, no NV page).
 */
public class SystemNativesTest {
    static final String[] KEYS = {
        "os.name", "os.version", "os.arch", "com.veltra.hw.touchscreen", "com.veltra.hw.keyboard",
        "com.veltra.os.build.by", "com.veltra.os.build.host", "com.veltra.os.build.date",
        "com.veltra.os.build.secs", "com.veltra.os.build.compiler", "com.veltra.os.build.label",
        "net.veltra.os.version.bluetooth.fingerprint", "net.veltra.os.version.telephony.fingerprint",
        "com.veltra.hw.vid.display0", "com.veltra.hw.radio", "veltra.jre.lib", "java.home",
        "java.class.path", "java.ext.dirs", "java.library.path", "net.veltra.user.mount",
        "net.veltra.sys.mount", "com.veltra.hw.formfactor", "remote.phone.host.info",
        "net.veltra.phone.serialnumber" };

    public int visible;
    private int own;
    public void open() {}
    private void hidden(int x) {}

    static Throwable thrown(Runnable r) {
        try {
            r.run();
        } catch (Throwable t) {
            return t;
        }
        return null;
    }

    static void properties() {
        String[] p = SysProps.getPlatformStrings();
        Check.eq("length", p.length, 50);
        for (int i = 0; i < KEYS.length; i++) {
            Check.eq("key " + i, p[2 * i], KEYS[i]);
            Check.eq("value " + i + " present", p[2 * i + 1] != null, true);
            Check.eq("System has " + KEYS[i], System.getProperty(KEYS[i]), p[2 * i + 1]);
        }
        Check.eq("os.name", p[1], "Veltra OS");
        Check.eq("os.arch", p[5], "ARM");
        Check.eq("touch screen", p[7], "false");
        Check.eq("keypad", p[9], "true");
        Check.eq("radio", p[29], "ti");
        Check.eq("form factor", p[45], "bar");
        Check.eq("remote host", p[47], "");
        Check.eq("no serial number", p[49], "");
        String secs = p[17], date = p[15];
        Check.eq("build secs are digits", secs.length() > 8 && Long.parseLong(secs) > 1100000000L, true);
        // "Sep 22 2006 11:08:10 AM": month, day, year, time, AM or PM
        java.util.StringTokenizer t = new java.util.StringTokenizer(date, " ");
        Check.eq("date words", t.countTokens(), 5);
        Check.eq("release with its date", p[3].indexOf(" (") > 0 && p[3].endsWith(")"), true);
        for (int i = 15; i <= 20; i++)
            Check.eq("volume path " + KEYS[i], p[2 * i + 1].startsWith("/ffs") && p[2 * i + 1].length() <= 20, true);
        // jrun mounts no flash volume: the path holds the error code as its number, cut at 20
        // characters ("/ffs-2139619328/jre/").
        boolean mounted = !p[33].startsWith("/ffs-");
        Check.eq("java.home", p[33], mounted ? "/ffs0/jre" : "/ffs-2139619328/jre");
        Check.eq("ext dirs", p[37], mounted ? "/ffs0/jre/lib/ext" : "/ffs-2139619328/jre/");
    }

    static void control() {
        Check.same("vrep_invalidate", VmControl.command("vrep_invalidate", null), null);
        String[] magic = { "gsodoff", "gsod0", "gsodon", "rebootoff", "rebooton", "unknown switch" };
        for (int i = 0; i < magic.length; i++) Check.same("magic " + magic[i], VmControl.command("magic", magic[i]), null);
        Object procs = VmControl.command("jprocs", "ignored");
        Check.eq("jprocs is an Object[]", procs instanceof Object[], true);
        Object[] all = (Object[]) procs;
        Check.eq("at least the system process", all.length >= 1, true);
        boolean every = true;
        for (int i = 0; i < all.length; i++) every = every && all[i] instanceof com.veltra.jproc.JProc;
        Check.eq("every element a JProc", every, true);
        Check.raised("bad command", thrown(new Runnable() {
            public void run() { VmControl.command("reboot", null); }
        }), "java.lang.InternalError", "bad vmctl command");
        Check.raised("prefix of a command", thrown(new Runnable() {
            public void run() { VmControl.command("jproc", null); }
        }), "java.lang.InternalError", "bad vmctl command");
        Check.raised("null command", thrown(new Runnable() {
            public void run() { VmControl.command(null, "x"); }
        }), "java.lang.NullPointerException", "cmd");
        Check.raised("magic without extra", thrown(new Runnable() {
            public void run() { VmControl.command("magic", null); }
        }), "java.lang.NullPointerException", "extra is null for the magic command");
        VmControl.setDebug(4, 11);
        VmControl.setDebug(999, 1);
        VmControl.nothing();
    }

    static void lookups() throws Exception {
        Class me = SystemNativesTest.class;
        Check.eq("public method", VmControl.findMethod(me, "open", new Class[0], 0).getName(), "open");
        Check.same("private method not public", VmControl.findMethod(me, "hidden", new Class[] { int.class }, 0), null);
        Check.eq("declared private method",
                 VmControl.findMethod(me, "hidden", new Class[] { int.class }, 1).getName(), "hidden");
        Check.same("wrong parameters", VmControl.findMethod(me, "hidden", new Class[0], 1), null);
        Check.eq("inherited public", VmControl.findMethod(me, "hashCode", new Class[0], 0).getDeclaringClass().getName(),
                 "java.lang.Object");
        Check.same("inherited not declared", VmControl.findMethod(me, "hashCode", new Class[0], 1), null);
        Check.eq("public field", VmControl.findField(me, "visible", 0).getName(), "visible");
        Check.same("private field not public", VmControl.findField(me, "own", 0), null);
        Check.eq("declared field", VmControl.findField(me, "own", 1).getType().getName(), "int");
        Check.same("absent field", VmControl.findField(me, "nothing", 1), null);
        Check.eq("same as Class.getMethod", VmControl.findMethod(me, "open", new Class[0], 0).equals(me.getMethod("open", new Class[0])), true);
    }

    static void devices() {
        Check.eq("backlight 0 ms", Vibrator.blinkBacklight(0), 0);
        Check.eq("backlight negative", Vibrator.blinkBacklight(-5), 0);
        int v = Vibrator.vibrate(-1);
        Check.eq("vibrate answers 0 or 1", v == 0 || v == 1, true);
        Vibrator.stop();
        Check.eq("no NOR flash", RawFlash.deviceCount(), 0);
        Throwable t = null;
        int r = 0;
        try { r = RawFlash.partitionCount(-1); } catch (Throwable e) { t = e; }
        Check.raised("negative device", t, "java.lang.IllegalArgumentException", null);
        t = null;
        try { RawFlash.write(0, 0, 0, null, 0, 0); } catch (Throwable e) { t = e; }
        Check.raised("null buffer", t, "java.lang.NullPointerException", "buf");
        t = null;
        try { RawFlash.read(0, 0, 0, new byte[4], 0, 4); } catch (Throwable e) { t = e; }
        Check.raised("absent device", t, "java.lang.IllegalArgumentException", null);
        t = null;
        try { RawFlash.erase(0, 1); } catch (Throwable e) { t = e; }
        Check.raised("erase absent", t, "java.lang.IllegalArgumentException", null);
    }

    static void usb() {
        final com.veltra.os.UsbMode u = new com.veltra.os.UsbMode();
        Check.raised("mode 4", thrown(new Runnable() {
            public void run() { u.setMode(4); }
        }), "java.lang.IllegalArgumentException", "mode");
        Check.raised("short address", thrown(new Runnable() {
            public void run() { u.setEthernetAddress(new byte[5]); }
        }), "java.lang.IllegalArgumentException", "address");
        Check.raised("long address", thrown(new Runnable() {
            public void run() { u.setEthernetAddress(new byte[7]); }
        }), "java.lang.IllegalArgumentException", "address");
        Check.raised("no address", thrown(new Runnable() {
            public void run() { u.setEthernetAddress(null); }
        }), "java.lang.NullPointerException", null);
        u.setEthernetAddress(new byte[] { 2, 0, 0, 0, 0, 1 });
        Check.eq("no host", u.isConnected(), false);
    }

    // A class file of an empty class of that internal name.
    static byte[] emptyClass(String internal) throws java.io.IOException {
        java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
        java.io.DataOutputStream out = new java.io.DataOutputStream(bytes);
        out.writeInt(0xCAFEBABE);
        out.writeShort(0);
        out.writeShort(48);
        out.writeShort(5);
        out.writeByte(1);
        out.writeUTF(internal);
        out.writeByte(7);
        out.writeShort(1);
        out.writeByte(1);
        out.writeUTF("java/lang/Object");
        out.writeByte(7);
        out.writeShort(3);
        out.writeShort(0x21);
        out.writeShort(2);
        out.writeShort(4);
        out.writeShort(0);
        out.writeShort(0);
        out.writeShort(0);
        out.writeShort(0);
        return bytes.toByteArray();
    }

    // Proxy's class definer: dotted names, a name longer than its stack buffer, the refusals.
    static void definer() throws Exception {
        java.lang.reflect.Method define = java.lang.reflect.Proxy.class.getDeclaredMethod("defineClass0",
            new Class[] { ClassLoader.class, String.class, byte[].class, int.class, int.class });
        define.setAccessible(true);
        ClassLoader loader = new ClassLoader(SystemNativesTest.class.getClassLoader()) {
            protected Class findClass(String name) throws ClassNotFoundException {
                throw new ClassNotFoundException(name);
            }
        };
        byte[] b = emptyClass("a/b/C");
        byte[] padded = new byte[b.length + 3];
        System.arraycopy(b, 0, padded, 3, b.length);
        Class c = (Class) define.invoke(null, new Object[] { loader, "a.b.C", padded, new Integer(3), new Integer(b.length) });
        Check.eq("dotted name", c.getName(), "a.b.C");
        Check.same("its loader", c.getClassLoader(), loader);
        StringBuffer longName = new StringBuffer("p");
        while (longName.length() < 200) longName.append(".\u00e9x");
        String dotted = longName.toString();
        c = (Class) define.invoke(null, new Object[] { loader, dotted, emptyClass(dotted.replace('.', '/')), new Integer(0),
                                                       new Integer(emptyClass(dotted.replace('.', '/')).length) });
        Check.eq("long name", c.getName(), dotted);
        Object[][] bad = {
            { null, "java.lang.NullPointerException" },
            { new Integer(-1), "java.lang.ArrayIndexOutOfBoundsException" },
            { new Integer(b.length + 1), "java.lang.ArrayIndexOutOfBoundsException" } };
        for (int i = 0; i < bad.length; i++) {
            Throwable t = null;
            try {
                define.invoke(null, new Object[] { loader, "x.Y", bad[i][0] == null ? null : b, new Integer(0),
                                                   bad[i][0] == null ? new Integer(1) : (Integer) bad[i][0] });
            } catch (java.lang.reflect.InvocationTargetException e) {
                t = e.getTargetException();
            }
            Check.eq("definer refusal " + i, t == null ? "none" : t.getClass().getName(), (String) bad[i][1]);
        }
    }

    public static void main(String[] args) throws Exception {
        definer();
        usb();
        properties();
        control();
        lookups();
        devices();
        Check.done();
    }
}
