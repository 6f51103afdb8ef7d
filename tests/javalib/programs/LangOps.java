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
        classesAndPackages();
    }

    public static class Outer {
        public static class PublicInner {}
        static class HiddenInner {}
        public interface Face {}
    }
    public static class Derived extends Outer {
        public class OwnInner {}
    }

    /** Member classes, packages, assertion settings of loaders, resources and the compiler hook. */
    static void classesAndPackages() throws Exception {
        java.util.TreeSet names = new java.util.TreeSet();
        Class[] member = Derived.class.getClasses();
        for (int i = 0; i < member.length; i++) names.add(member[i].getName());
        System.out.println("member classes " + names + " " + Outer.PublicInner.class.getClasses().length);
        Package p = String.class.getPackage();
        System.out.println("package " + p.getName() + " " + (int[].class.getPackage() == null)
                           + " " + (java.util.Map.Entry.class.getPackage().getName()) + " " + (p.hashCode() == "java.lang".hashCode()));
        System.out.println("compiler " + Compiler.compileClass(String.class) + " " + Compiler.compileClasses("java.lang.*") + " " + Compiler.command("x"));
        Compiler.enable();
        Compiler.disable();

        // A class the loader has defined but nothing has used yet.
        Class fresh = Class.forName("LangOpsFresh", false, LangOps.class.getClassLoader());
        System.out.println("defined " + fresh.getSuperclass().getName() + " " + Object.class.isAssignableFrom(fresh) + " "
                           + fresh.isAssignableFrom(Object.class) + " " + Runnable.class.isAssignableFrom(fresh) + " " + fresh.getInterfaces().length);

        // Each class takes its assertion status when it is initialised.
        ClassLoader loader = LangOps.class.getClassLoader();
        StringBuffer a = new StringBuffer("assertions " + LangOpsAssert0.class.desiredAssertionStatus() + " " + String.class.desiredAssertionStatus());
        a.append(" | ").append(LangOpsAssert0.check(-1));
        loader.setClassAssertionStatus("LangOpsAssert1", true);
        a.append(" | ").append(LangOpsAssert1.check(-1)).append(' ').append(LangOpsAssert1.check(1));
        loader.setDefaultAssertionStatus(true);
        loader.setClassAssertionStatus("LangOpsAssert2", false);
        a.append(" | ").append(LangOpsAssert2.check(-1)).append(" | ").append(LangOpsAssert3.check(-1));
        loader.clearAssertionStatus();
        a.append(" | ").append(LangOpsAssert4.check(-1));
        loader.setPackageAssertionStatus(null, true);
        a.append(" | ").append(LangOpsAssert5.check(-1)).append(' ').append(LangOpsAssert5.class.desiredAssertionStatus());
        loader.clearAssertionStatus();
        System.out.println(a);

        java.io.InputStream in = String.class.getResourceAsStream("String.class");
        java.io.InputStream abs = Object.class.getResourceAsStream("/java/lang/Object.class");
        int magic = 0;
        for (int i = 0; i < 4; i++) magic = magic << 8 | in.read();
        System.out.println("resources " + Integer.toHexString(magic) + " " + (abs != null && abs.read() == 0xca)
                           + " " + String.class.getResourceAsStream("NoSuchThing") + " " + ClassLoader.getSystemResourceAsStream("no/such/thing"));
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

class LangOpsFresh extends Thread implements Runnable, java.io.Serializable {}

class LangOpsAssert0 {
    static String check(int x) {
        try {
            assert x > 0 : "x was " + x;
            return "passed";
        } catch (AssertionError e) {
            return "AssertionError " + e.getMessage();
        }
    }
}
class LangOpsAssert1 {
    static String check(int x) {
        try {
            assert x > 0 : "x was " + x;
            return "passed";
        } catch (AssertionError e) {
            return "AssertionError " + e.getMessage();
        }
    }
}
class LangOpsAssert2 {
    static String check(int x) {
        try {
            assert x > 0 : "x was " + x;
            return "passed";
        } catch (AssertionError e) {
            return "AssertionError " + e.getMessage();
        }
    }
}
class LangOpsAssert3 {
    static String check(int x) {
        try {
            assert x > 0 : "x was " + x;
            return "passed";
        } catch (AssertionError e) {
            return "AssertionError " + e.getMessage();
        }
    }
}
class LangOpsAssert4 {
    static String check(int x) {
        try {
            assert x > 0 : "x was " + x;
            return "passed";
        } catch (AssertionError e) {
            return "AssertionError " + e.getMessage();
        }
    }
}
class LangOpsAssert5 {
    static String check(int x) {
        try {
            assert x > 0 : "x was " + x;
            return "passed";
        } catch (AssertionError e) {
            return "AssertionError " + e.getMessage();
        }
    }
}
