import java.util.*;

/**
 * ThreadLocal and InheritableThreadLocal across threads, Character.UnicodeBlock, the system
 * properties' checks, and the shutdown hooks' refusals.
 */
public class LangOps {
    static final ThreadLocal counter = new ThreadLocal() {
        protected Object initialValue() { return new Integer(100); }
    };
    static final InheritableThreadLocal inherited = new InheritableThreadLocal() {
        protected Object childValue(Object parent) { return parent + "+child"; }
    };
    static final InheritableThreadLocal plain = new InheritableThreadLocal();

    public static void main(String[] args) throws Exception {
        threadLocals();
        blocks();
        properties();
        hooks();
        reflection();
    }

    public static final int[][] TABLE = null;
    protected transient volatile String note;
    private static synchronized long[] work(int a, String[] b, Object c) throws java.io.IOException, InterruptedException { return null; }
    protected LangOps(char c, double[] d) {}
    public LangOps() {}

    static void reflection() throws Exception {
        Class me = LangOps.class;
        System.out.println(me.getField("TABLE") + " | " + me.getDeclaredField("note"));
        Class[] params = { int.class, String[].class, Object.class };
        java.lang.reflect.Method m = me.getDeclaredMethod("work", params);
        System.out.println(m + " | " + m.getParameterTypes().length + " " + m.getExceptionTypes()[1].getName()
                           + " " + m.equals(me.getDeclaredMethod("work", params)) + " " + (m.hashCode() == me.getDeclaredMethod("work", params).hashCode()));
        System.out.println(me.getDeclaredConstructor(new Class[] { char.class, double[].class }) + " | " + me.getConstructor(new Class[0]));
        int[] mods = { 0, 0x1, 0x8 | 0x10 | 0x1, 0x400 | 0x200, 0xfff, 0x2 | 0x80 | 0x40 };
        StringBuffer b = new StringBuffer("modifiers");
        for (int i = 0; i < mods.length; i++) b.append(" [").append(java.lang.reflect.Modifier.toString(mods[i])).append(']');
        System.out.println(b + " " + java.lang.reflect.Modifier.isStatic(m.getModifiers()) + " " + java.lang.reflect.Modifier.isSynchronized(m.getModifiers()));
    }

    static void threadLocals() throws Exception {
        System.out.println("initial " + counter.get() + " " + inherited.get() + " " + plain.get());
        counter.set(new Integer(1));
        inherited.set("main");
        plain.set("shared");
        final String[] seen = new String[4];
        Thread t = new Thread() {
            public void run() {
                seen[0] = counter.get() + " " + inherited.get() + " " + plain.get();
                counter.set(new Integer(2));
                inherited.set("changed in child");
                Thread grandchild = new Thread() {
                    public void run() { seen[1] = inherited.get() + " " + counter.get(); }
                };
                grandchild.start();
                try {
                    grandchild.join();
                } catch (InterruptedException e) {
                    seen[1] = "interrupted";
                }
                seen[2] = counter.get() + "";
            }
        };
        t.start();
        t.join();
        System.out.println("child " + seen[0] + " / grandchild " + seen[1] + " / child after " + seen[2]);
        System.out.println("main after " + counter.get() + " " + inherited.get() + " " + plain.get());
        // many variables in one thread, each with its own value; set to null stays null
        ThreadLocal[] many = new ThreadLocal[300];
        for (int i = 0; i < many.length; i++) {
            many[i] = new ThreadLocal();
            many[i].set(new Integer(i * 7));
        }
        int bad = 0;
        for (int i = 0; i < many.length; i++) if (((Integer) many[i].get()).intValue() != i * 7) bad++;
        counter.set(null);
        System.out.println("many " + bad + " null kept " + counter.get());
    }

    static void blocks() {
        char[] chars = { 'A', '\u007f', '\u00e9', '\u0101', '\u03b1', '\u0416', '\u05d0', '\u0627', '\u0915', '\u0e01',
                         '\u1100', '\u2013', '\u20ac', '\u2192', '\u2200', '\u2500', '\u2600', '\u3042', '\u30a2',
                         '\u4e2d', '\uac00', '\ue000', '\uf900', '\ufb01', '\uff21', '\u0378', '\u2fe0' };
        StringBuffer b = new StringBuffer("blocks");
        for (int i = 0; i < chars.length; i++) b.append(' ').append(Character.UnicodeBlock.of(chars[i]));
        System.out.println(b);
        Character.UnicodeBlock greek = Character.UnicodeBlock.of('\u03c9');
        System.out.println("same " + (greek == Character.UnicodeBlock.GREEK) + " " + greek.equals(Character.UnicodeBlock.GREEK)
                           + " " + greek.equals(Character.UnicodeBlock.CYRILLIC) + " " + Character.UnicodeBlock.BASIC_LATIN);
    }

    static void properties() {
        String[] same = { "file.separator", "path.separator", "line.separator", "no.such.property" };
        for (int i = 0; i < same.length; i++) {
            String v = System.getProperty(same[i]);
            System.out.println(same[i] + " " + (v == null ? "null" : "" + v.length() + ":" + (int) v.charAt(0)));
        }
        System.out.println("default " + System.getProperty("no.such.property", "fallback"));
        System.out.println("set " + System.setProperty("lang.ops.key", "one") + " " + System.setProperty("lang.ops.key", "two")
                           + " " + System.getProperty("lang.ops.key") + " " + System.getProperties().getProperty("lang.ops.key"));
        try {
            System.getProperty(null);
        } catch (NullPointerException e) {
            System.out.println("null key " + e.getMessage());
        }
        try {
            System.getProperty("");
        } catch (IllegalArgumentException e) {
            System.out.println("empty key " + e.getMessage());
        }
        System.out.println("library name " + System.mapLibraryName("thing") + " " + (System.getSecurityManager() == null));
        System.out.println("memory " + (Runtime.getRuntime().totalMemory() > 0) + " " + (Runtime.getRuntime().availableProcessors() > 0)
                           + " " + (Runtime.getRuntime().maxMemory() >= Runtime.getRuntime().totalMemory()));
    }

    static void hooks() {
        Thread hook = new Thread() {
            public void run() {}
        };
        Runtime r = Runtime.getRuntime();
        r.addShutdownHook(hook);
        try {
            r.addShutdownHook(hook);
        } catch (IllegalArgumentException e) {
            System.out.println("hook twice " + e.getMessage());
        }
        System.out.println("remove " + r.removeShutdownHook(hook) + " " + r.removeShutdownHook(hook));
        Thread running = new Thread() {
            public void run() {
                synchronized (this) {
                    try {
                        wait(5000);
                    } catch (InterruptedException e) {
                        // ends
                    }
                }
            }
        };
        running.start();
        try {
            r.addShutdownHook(running);
        } catch (IllegalArgumentException e) {
            System.out.println("running hook " + e.getMessage());
        }
        running.interrupt();
    }
}
