/** Class and ClassLoader natives, Thread natives that need no second thread, unbound natives. */
public class ClassTest {
    static String forName(String name) {
        try {
            return Class.forName(name).getName();
        } catch (Throwable t) {
            return t.getClass().getName() + ": " + t.getMessage();
        }
    }

    static String repeat(char c, int n) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < n; i++) b.append(c);
        return b.toString();
    }

    static void classes() throws Exception {
        Check.eq("forName with slashes", forName("java/lang/String"),
                "java.lang.ClassNotFoundException: java/lang/String");
        Check.eq("forName with a semicolon", forName("java.lang.String;"),
                "java.lang.ClassNotFoundException: java/lang/String;");
        Check.eq("forName of an unknown class", forName("no.such.Klass").startsWith("java.lang.ClassNotFoundException"), true);
        Check.eq("forName dotted", forName("java.lang.String"), "java.lang.String");
        Check.eq("forName of [I", forName("[I"), "[I");
        Check.eq("forName of an object array", forName("[Ljava.lang.String;"), "[Ljava.lang.String;");
        Check.eq("forName of the program's own class", forName("ClassTest$Member"), "ClassTest$Member");
        Throwable t = null;
        try {
            Class.forName(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("forName(null)", t, "java.lang.NullPointerException", null);
        // names of 71 and 72 bytes of modified UTF-8 (the second on the heap) behave alike
        String n71 = "a." + repeat('x', 69), n72 = "a." + repeat('x', 70);
        Check.eq("71-byte name", forName(n71), "java.lang.ClassNotFoundException: " + n71);
        Check.eq("72-byte name", forName(n72), "java.lang.ClassNotFoundException: " + n72);
        Check.eq("72-byte name with a slash", forName(n72 + "/y"), "java.lang.ClassNotFoundException: " + n72 + "/y");
        Check.eq("72-byte illegal name", forName(n72 + ";"), "java.lang.ClassNotFoundException: a/" + repeat('x', 70) + ";");

        Class ints = Class.forName("[I");
        Check.same("component of [I", ints.getComponentType(), int.class);
        Check.eq("[I is an array", ints.isArray(), true);
        Check.eq("int is primitive", int.class.isPrimitive(), true);
        Check.eq("int is no array", int.class.isArray(), false);
        Check.eq("[I is not primitive", ints.isPrimitive(), false);
        Check.eq("int's name", int.class.getName(), "int");
        Check.same("TYPE of Integer", Integer.TYPE, int.class);
        Check.eq("boolean class", Boolean.TYPE.getName(), "boolean");
        Check.eq("void class", Void.TYPE.getName(), "void");
        Check.same("component of String[][]", String[][].class.getComponentType(), String[].class);
        Check.same("component of String[]", String[].class.getComponentType(), String.class);
        Check.eq("component of String", String.class.getComponentType() == null, true);
        Check.eq("isInstance(null)", String.class.isInstance(null), false);
        Check.eq("isInstance", CharSequenceLike.class.isInstance(new Member()), true);
        Check.eq("isInstance of an array", Object.class.isInstance(new int[0]), true);
        t = null;
        try {
            Object.class.isAssignableFrom(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("isAssignableFrom(null)", t, "java.lang.NullPointerException", null);
        Check.eq("isAssignableFrom", Object.class.isAssignableFrom(String.class), true);
        Check.eq("not assignable", String.class.isAssignableFrom(Object.class), false);
        Check.eq("arrays are Cloneable", Cloneable.class.isAssignableFrom(int[].class), true);
        Check.eq("isInterface", Runnable.class.isInterface(), true);
        Check.eq("not an interface", String.class.isInterface(), false);
        Check.same("superclass", Member.class.getSuperclass(), Object.class);
        Check.eq("Object has none", Object.class.getSuperclass() == null, true);
        Check.eq("an interface has none", Runnable.class.getSuperclass() == null, true);
        Check.eq("int has none", int.class.getSuperclass() == null, true);
        Check.same("an array's is Object", int[].class.getSuperclass(), Object.class);
        Class[] interfaces = Member.class.getInterfaces();
        Check.eq("declared interfaces", interfaces.length, 2);
        Check.same("first interface", interfaces[0], CharSequenceLike.class);
        Check.same("second interface", interfaces[1], Runnable.class);
        interfaces = int[].class.getInterfaces();
        Check.eq("an array's interfaces", interfaces[0].getName() + " " + interfaces[1].getName(),
                "java.lang.Cloneable java.io.Serializable");
        Check.eq("modifiers of a public class", ClassTest.class.getModifiers() & 0x1, 1);
        Check.eq("modifiers of an interface", Runnable.class.getModifiers() & 0x200, 0x200);
        Check.eq("boot classes have no loader", String.class.getClassLoader() == null, true);
        Check.eq("the program has one", ClassTest.class.getClassLoader() != null, true);
        Check.eq("the class's name is cached", String.class.getName() == String.class.getName(), true);
        Check.eq("signers start empty", String.class.getSigners() == null, true);
        java.lang.reflect.Field[] fields = Member.class.getDeclaredFields();
        Check.eq("declared fields", fields.length + " " + fields[0].getName(), "1 built");
        Check.eq("public fields of Member", Member.class.getFields().length, 0);
        Check.eq("a public method", Member.class.getMethod("run", new Class[0]).getName(), "run");
        Check.eq("declared constructors", Member.class.getDeclaredConstructors().length, 1);
        t = null;
        try {
            Member.class.getDeclaredField(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("getField0(null)", t, "java.lang.NoSuchFieldException", null);
        t = null;
        try {
            Member.class.getMethod("absent", new Class[0]);
        } catch (Throwable e) {
            t = e;
        }
        Check.eq("no such method", t != null && t.getClass().getName().equals("java.lang.NoSuchMethodException"), true);
        Check.same("declaring class", Member.class.getDeclaringClass(), ClassTest.class);
        Class[] members = ClassTest.class.getDeclaredClasses();
        boolean found = false;
        for (int i = 0; i < members.length; i++) found |= members[i] == Member.class;
        Check.eq("member classes", found, true);
        Object made = Member.class.newInstance();
        Check.eq("newInstance runs the constructor", ((Member) made).built, true);
        Check.eq("newInstance of an interface", instantiate(Runnable.class), "java.lang.InstantiationException: java/lang/Runnable");
        Check.eq("newInstance without a no-argument constructor", instantiate(Integer.class),
                "java.lang.InstantiationException: java/lang/Integer");
        Check.eq("newInstance of a private constructor", instantiate(Class.class),
                "java.lang.IllegalAccessException: java/lang/Class");
        Check.eq("newInstance whose constructor throws", instantiate(Thrower.class),
                "java.lang.IllegalStateException: from the constructor");
    }

    static String instantiate(Class c) {
        try {
            return String.valueOf(c.newInstance());
        } catch (Throwable t) {
            return t.getClass().getName() + ": " + t.getMessage();
        }
    }

    interface CharSequenceLike {}

    public static class Member implements CharSequenceLike, Runnable {
        boolean built;
        public Member() { built = true; }
        public void run() {}
        public String toString() { return "Member"; }
    }

    public static class Thrower {
        public Thrower() { throw new IllegalStateException("from the constructor"); }
    }

    static void loaders() {
        Check.eq("a boot resource", ClassLoader.getSystemResourceBytes("java/lang/Object.class") != null, true);
        byte[] bytes = ClassLoader.getSystemResourceBytes("java/lang/Object.class");
        Check.eq("its magic", (bytes[0] & 0xff) + " " + (bytes[1] & 0xff) + " " + (bytes[2] & 0xff) + " " + (bytes[3] & 0xff),
                "202 254 186 190");
        Check.eq("a missing resource", ClassLoader.getSystemResourceBytes("no/such/thing") == null, true);
        byte[] founders = ClassLoader.getSystemResourceBytes("veltra_founders");
        Check.eq("the credits", founders != null && founders.length > 0 && founders[founders.length - 1] == '\n', true);
        Throwable t = null;
        try {
            ClassLoader.getSystemResourceBytes(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("resource of null", t, "java.lang.NullPointerException", null);
        Bytes loader = new Bytes();
        Check.eq("defineClass0 with a negative offset", loader.define(-1, 4), "java.lang.ArrayIndexOutOfBoundsException: null");
        Check.eq("defineClass0 with a negative length", loader.define(0, -1), "java.lang.ArrayIndexOutOfBoundsException: null");
        Check.eq("defineClass0 past the end", loader.define(2, 4), "java.lang.ArrayIndexOutOfBoundsException: null");
        Check.eq("defineClass0 of no bytes", loader.defineNull(), "java.lang.NullPointerException: null");
        Check.eq("defineClass0 of garbage", loader.define(0, 4).startsWith("java.lang.ClassFormatError"), true);
        Check.eq("findLoadedClass(null)", loader.loaded(null) == null, true);
        Check.eq("findLoadedClass of nothing loaded", loader.loaded("ClassTest") == null, true);
        Check.eq("findSystemClass of a boot class", loader.system("java.lang.String"), "java.lang.String");
        Check.eq("findSystemClass of a missing class", loader.system("no.Such"), "java.lang.ClassNotFoundException: no.Such");
        Check.eq("findSystemClass of the program's class", loader.system("ClassTest"), "java.lang.ClassNotFoundException: ClassTest");
        Check.eq("findBootstrapClass takes slashes too", loader.system("java/lang/String"), "java.lang.String");
    }

    static class Bytes extends ClassLoader {
        Bytes() { super(null); }
        protected Class findClass(String name) throws ClassNotFoundException { throw new ClassNotFoundException(name); }
        String define(int offset, int length) {
            try {
                return String.valueOf(defineClass("X", new byte[] {1, 2, 3, 4}, offset, length));
            } catch (Throwable t) {
                return t.getClass().getName() + ": " + t.getMessage();
            }
        }
        String defineNull() {
            try {
                return String.valueOf(defineClass("X", null, 0, 0));
            } catch (Throwable t) {
                return t.getClass().getName() + ": " + t.getMessage();
            }
        }
        Class loaded(String name) { return findLoadedClass(name); }
        String system(String name) {
            try {
                return findSystemClass(name).getName();
            } catch (Throwable t) {
                return t.getClass().getName() + ": " + t.getMessage();
            }
        }
    }

    static void threads() throws Exception {
        Throwable t = null;
        try {
            Thread.sleep(-5);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("sleep(-5)", t, "java.lang.IllegalArgumentException", "timeout value is negative");
        Thread.sleep(0);
        long start = System.currentTimeMillis();
        Thread.sleep(12);
        Check.eq("sleep(12) sleeps", System.currentTimeMillis() - start >= 12, true);
        Thread.yield();
        Object o = new Object();
        Check.eq("holdsLock outside", Thread.holdsLock(o), false);
        synchronized (o) {
            Check.eq("holdsLock inside", Thread.holdsLock(o), true);
            synchronized (o) {
                Check.eq("holdsLock nested", Thread.holdsLock(o), true);
            }
        }
        Check.eq("holdsLock after", Thread.holdsLock(o), false);
        t = null;
        try {
            Thread.holdsLock(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("holdsLock(null)", t, "java.lang.NullPointerException", null);
        Thread idle = new Thread(null, null, "idle");
        Check.eq("a new thread is not alive", idle.isAlive(), false);
        Check.eq("no frames of a thread not alive", idle.countStackFrames(), 0);
        idle.setPriority(7);
        Check.eq("priority of a new thread", idle.getPriority(), 7);
        idle.interrupt();
        Check.eq("interrupting a thread not alive does nothing", idle.isInterrupted(), false);
        idle.stop(new ThreadDeath());
        t = null;
        try {
            idle.stop(null);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("stop(null)", t, "java.lang.NullPointerException", "nothing to throw!");
    }

    static native void absent(int i);

    static void unbound() {
        Throwable t = null;
        try {
            absent(1);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("a native without a function", t, "java.lang.UnsatisfiedLinkError", "ClassTest.absent(I)V");
        try {
            absent(2);
        } catch (Throwable e) {
            t = e;
        }
        Check.raised("and on every call", t, "java.lang.UnsatisfiedLinkError", "ClassTest.absent(I)V");
    }

    public static void main(String[] args) throws Exception {
        classes();
        loaders();
        threads();
        unbound();
        Check.done();
    }
}
