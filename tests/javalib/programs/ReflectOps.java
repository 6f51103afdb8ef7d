import java.lang.reflect.*;
import java.security.*;

/**
 * Reflection on fields of every primitive type (typed getters and setters with their widenings
 * and refusals), method invocation with primitive and object arguments, constructors, privileged
 * actions and proxies; every failure is printed by its exception class.
 */
public class ReflectOps {
    public boolean z = true;
    public byte b = -7;
    public char c = '\uFFFE';
    public short s = -30000;
    public int i = -123456789;
    public long j = -1234567890123L;
    public float f = -1.5f;
    public double d = 2.75e-300;
    public String text = "text";
    public final int fixed = 5;
    public static int counter = 3;

    public ReflectOps() {}
    public ReflectOps(int i, String text) { this.i = i; this.text = text; }
    public ReflectOps(boolean fail) throws java.io.IOException {
        if (fail) throw new java.io.IOException("constructor");
    }

    public long mix(byte b, short s, char c, int i, long j, float f, double d, boolean z, String t) {
        return b + s + c + i + j + (long) f + (long) d + (z ? 1000 : 0) + t.length();
    }
    public static String join(Object a, Object[] rest) { return a + "/" + rest.length; }
    public double half(double x) { return x / 2; }
    public void fail(int kind) throws Exception {
        if (kind == 0) throw new java.io.IOException("checked");
        if (kind == 1) throw new IllegalStateException("runtime");
        throw new Error("error");
    }
    private int hidden() { return 1; }

    static String name(Throwable t) { return t.getClass().getName(); }

    // Values as text that any implementation prints alike: floating-point values by their bits.
    static String show(Object v) {
        if (v instanceof Character) return "c" + (int) ((Character) v).charValue();
        if (v instanceof Float) return "f" + Integer.toHexString(Float.floatToIntBits(((Float) v).floatValue()));
        if (v instanceof Double) return "d" + Long.toHexString(Double.doubleToLongBits(((Double) v).doubleValue()));
        return String.valueOf(v);
    }

    static final String[] FIELDS = { "z", "b", "c", "s", "i", "j", "f", "d", "text" };
    static final String[] GETTERS = { "getBoolean", "getByte", "getChar", "getShort", "getInt", "getLong",
                                      "getFloat", "getDouble" };

    public static void main(String[] args) throws Exception {
        fields();
        methods();
        constructors();
        privileged();
        proxies();
    }

    // Every typed getter on every field: the widened value or the refusal.
    static void fields() throws Exception {
        ReflectOps o = new ReflectOps();
        Class me = ReflectOps.class;
        for (int n = 0; n < FIELDS.length; n++) {
            Field fl = me.getField(FIELDS[n]);
            StringBuffer line = new StringBuffer(FIELDS[n]).append(": get=").append(show(fl.get(o)));
            for (int g = 0; g < GETTERS.length; g++) {
                Method getter = Field.class.getMethod(GETTERS[g], new Class[] { Object.class });
                line.append(' ').append(GETTERS[g]).append('=');
                try {
                    Object v = getter.invoke(fl, new Object[] { o });
                    line.append(show(v));
                } catch (InvocationTargetException e) {
                    line.append(name(e.getTargetException()));
                }
            }
            System.out.println(line);
        }
        // Direct calls of each getter (the natives' own result types).
        System.out.println("direct " + me.getField("z").getBoolean(o) + " " + me.getField("b").getByte(o) + " "
                           + (int) me.getField("c").getChar(o) + " " + me.getField("s").getShort(o) + " "
                           + me.getField("i").getInt(o) + " " + me.getField("j").getLong(o) + " "
                           + show(new Float(me.getField("f").getFloat(o))) + " "
                           + show(new Double(me.getField("d").getDouble(o))) + " "
                           + me.getField("s").getLong(o) + " " + show(new Double(me.getField("c").getDouble(o))));
        // Setters: each kind of value into each field, widened or refused.
        String[] setters = { "setBoolean", "setByte", "setChar", "setShort", "setInt", "setLong", "setFloat", "setDouble" };
        Class[] types = { boolean.class, byte.class, char.class, short.class, int.class, long.class, float.class, double.class };
        Object[] values = { Boolean.FALSE, new Byte((byte) -128), new Character('\u8001'), new Short((short) -2),
                            new Integer(0x7fffffff), new Long(Long.MIN_VALUE), new Float(3.25f), new Double(-0.0) };
        for (int n = 0; n < FIELDS.length; n++) {
            StringBuffer line = new StringBuffer("set ").append(FIELDS[n]).append(':');
            for (int k = 0; k < setters.length; k++) {
                ReflectOps t = new ReflectOps();
                Field fl = me.getField(FIELDS[n]);
                Method setter = Field.class.getMethod(setters[k], new Class[] { Object.class, types[k] });
                line.append(' ').append(setters[k]).append('=');
                try {
                    setter.invoke(fl, new Object[] { t, values[k] });
                    Object v = fl.get(t);
                    line.append(show(v));
                } catch (InvocationTargetException e) {
                    line.append(name(e.getTargetException()));
                }
            }
            System.out.println(line);
        }
        ReflectOps t = new ReflectOps();
        me.getField("d").setFloat(t, 0.1f);
        me.getField("j").setChar(t, '\uFFFF');
        me.getField("i").setByte(t, (byte) -1);
        me.getField("s").setByte(t, (byte) -3);
        me.getField("f").setLong(t, 1L << 40);
        System.out.println("widened sets " + show(new Double(t.d)) + " " + t.j + " " + t.i + " " + t.s + " "
                           + show(new Float(t.f)));
        me.getField("text").set(t, "other");
        me.getField("i").set(t, new Short((short) 12));
        me.getField("counter").setInt(null, 9);
        System.out.println("boxed sets " + t.text + " " + t.i + " " + counter + " " + me.getField("counter").getInt(null));
        String[] failures = { "final", "wrong object", "null object", "string into int", "int into string",
                              "null into int" };
        for (int k = 0; k < failures.length; k++) {
            try {
                switch (k) {
                case 0: me.getField("fixed").setInt(t, 6); break;
                case 1: me.getField("i").getInt("not a ReflectOps"); break;
                case 2: me.getField("i").getInt(null); break;
                case 3: me.getField("i").set(t, "7"); break;
                case 4: me.getField("text").set(t, new Integer(7)); break;
                default: me.getField("i").set(t, null); break;
                }
                System.out.println(failures[k] + ": no exception");
            } catch (Exception e) {
                System.out.println(failures[k] + ": " + name(e));
            }
        }
        System.out.println("fixed still " + t.fixed + " " + me.getField("fixed").getInt(t));
    }

    static void methods() throws Exception {
        ReflectOps o = new ReflectOps();
        Class me = ReflectOps.class;
        Method mix = me.getMethod("mix", new Class[] { byte.class, short.class, char.class, int.class, long.class,
                                                       float.class, double.class, boolean.class, String.class });
        Object r = mix.invoke(o, new Object[] { new Byte((byte) 1), new Short((short) 2), new Character('A'),
                                                new Integer(4), new Long(5), new Float(6.9f), new Double(7.9),
                                                Boolean.TRUE, "abc" });
        System.out.println("mix " + r + " " + r.getClass().getName());
        // Widening of the arguments: a Byte for the int, a Character for the long.
        System.out.println("mix widened " + mix.invoke(o, new Object[] { new Byte((byte) 1), new Byte((byte) 2),
                new Character('A'), new Byte((byte) 4), new Character('B'), new Integer(6), new Long(7),
                Boolean.FALSE, "" }));
        Method join = me.getMethod("join", new Class[] { Object.class, Object[].class });
        System.out.println("join " + join.invoke(null, new Object[] { "a", new String[3] }));
        System.out.println("half " + show(me.getMethod("half", new Class[] { double.class }).invoke(o, new Object[] { new Float(5) })));
        Method fail = me.getMethod("fail", new Class[] { int.class });
        for (int k = 0; k < 3; k++) {
            try {
                fail.invoke(o, new Object[] { new Integer(k) });
            } catch (InvocationTargetException e) {
                System.out.println("fail " + k + ": " + name(e) + " of " + name(e.getTargetException()) + " "
                                   + e.getTargetException().getMessage());
            }
        }
        Object[][] bad = { { o, new Object[0] }, { o, new Object[] { "1" } }, { "x", new Object[] { new Integer(1) } },
                           { null, new Object[] { new Integer(1) } }, { o, new Object[] { new Long(1) } },
                           { o, new Object[] { null } }, { o, null } };
        for (int k = 0; k < bad.length; k++) {
            try {
                fail.invoke(bad[k][0], (Object[]) bad[k][1]);
                System.out.println("bad " + k + ": no exception");
            } catch (Exception e) {
                System.out.println("bad " + k + ": " + name(e));
            }
        }
        try {
            Method hidden = me.getDeclaredMethod("hidden", new Class[0]);
            System.out.println("own private " + hidden.invoke(o, null));
        } catch (Exception e) {
            System.out.println("own private: " + name(e));
        }
        // A public method through an interface and an overriding class.
        Method length = CharSequence.class.getMethod("length", new Class[0]);
        System.out.println("interface " + length.invoke("four", null) + " "
                           + Object.class.getMethod("toString", new Class[0]).invoke(new Integer(42), null));
    }

    static abstract class Shape { public Shape() {} }

    static void constructors() throws Exception {
        Class me = ReflectOps.class;
        ReflectOps made = (ReflectOps) me.getConstructor(new Class[] { int.class, String.class })
            .newInstance(new Object[] { new Short((short) 77), "made" });
        System.out.println("new " + made.i + " " + made.text + " "
                           + ((ReflectOps) me.getConstructor(new Class[0]).newInstance(null)).text);
        Constructor failing = me.getConstructor(new Class[] { boolean.class });
        System.out.println("no failure " + ((ReflectOps) failing.newInstance(new Object[] { Boolean.FALSE })).i);
        Object[][] cases = { { failing, new Object[] { Boolean.TRUE } }, { failing, new Object[0] },
                             { failing, new Object[] { "true" } },
                             { Shape.class.getConstructor(new Class[0]), new Object[0] } };
        for (int k = 0; k < cases.length; k++) {
            try {
                ((Constructor) cases[k][0]).newInstance((Object[]) cases[k][1]);
                System.out.println("constructor " + k + ": no exception");
            } catch (InvocationTargetException e) {
                System.out.println("constructor " + k + ": " + name(e) + " of " + name(e.getTargetException()));
            } catch (Exception e) {
                System.out.println("constructor " + k + ": " + name(e));
            }
        }
    }

    static void privileged() {
        Object r = AccessController.doPrivileged(new PrivilegedAction() {
            public Object run() { return "action ran"; }
        });
        System.out.println(r);
        System.out.println(AccessController.doPrivileged(new PrivilegedAction() {
            public Object run() { return "with context"; }
        }, AccessController.getContext()));
        try {
            AccessController.doPrivileged(new PrivilegedExceptionAction() {
                public Object run() throws Exception { throw new java.io.IOException("inside"); }
            });
        } catch (PrivilegedActionException e) {
            System.out.println("wrapped " + name(e.getException()) + " " + e.getException().getMessage());
        }
        try {
            AccessController.doPrivileged(new PrivilegedExceptionAction() {
                public Object run() { throw new IllegalArgumentException("unchecked"); }
            }, null);
        } catch (PrivilegedActionException e) {
            System.out.println("unchecked wrapped (wrong)");
        } catch (IllegalArgumentException e) {
            System.out.println("unchecked " + e.getMessage());
        }
        try {
            Object v = AccessController.doPrivileged(new PrivilegedExceptionAction() {
                public Object run() { return new Integer(5); }
            });
            System.out.println("exception action " + v);
        } catch (PrivilegedActionException e) {
            System.out.println("exception action failed");
        }
        System.out.println("context " + (AccessController.getContext() != null));
        try {
            AccessController.doPrivileged((PrivilegedAction) null);
            System.out.println("null action: no exception");
        } catch (NullPointerException e) {
            System.out.println("null action: " + name(e));
        }
    }

    public interface Calc {
        int add(int a, int b);
        long scale(long v, double k);
        String describe(Object o, char c, boolean z, byte b, short s, float f);
        void ping();
        Object any() throws java.io.IOException;
        double twice(double d) throws Exception;
    }
    public interface Named { String name(); int add(int a, int b); }

    static void proxies() throws Exception {
        final StringBuffer log = new StringBuffer();
        InvocationHandler h = new InvocationHandler() {
            public Object invoke(Object proxy, Method m, Object[] a) throws Throwable {
                log.append(m.getName()).append('(').append(a == null ? "null" : String.valueOf(a.length)).append(") ");
                String n = m.getName();
                if (n.equals("add")) return new Integer(((Integer) a[0]).intValue() + ((Integer) a[1]).intValue());
                if (n.equals("scale")) return new Long((long) (((Long) a[0]).longValue() * ((Double) a[1]).doubleValue()));
                if (n.equals("describe")) {
                    return a[0] + "," + (int) ((Character) a[1]).charValue() + "," + a[2] + "," + a[3] + "," + a[4] + "," + a[5];
                }
                if (n.equals("ping")) return null;
                if (n.equals("name")) return "named";
                if (n.equals("hashCode")) return new Integer(4242);
                if (n.equals("equals")) return Boolean.valueOf(a[0] == proxy);
                if (n.equals("toString")) return "proxy!";
                if (n.equals("any")) {
                    throw (Throwable) new Throwable[] { new java.io.IOException("declared"), new InterruptedException("undeclared"),
                                                        new IllegalStateException("runtime") }[log.length() % 3];
                }
                if (n.equals("twice")) {
                    if (((Double) a[0]).doubleValue() < 0) throw new java.io.EOFException("declared by Exception");
                    return null;
                }
                return null;
            }
        };
        Class[] both = { Calc.class, Named.class };
        Object p = Proxy.newProxyInstance(ReflectOps.class.getClassLoader(), both, h);
        Calc calc = (Calc) p;
        Named named = (Named) p;
        System.out.println("add " + calc.add(20, 22) + " scale " + calc.scale(10, 2.5) + " name " + named.name()
                           + " add2 " + named.add(1, 2));
        System.out.println("describe " + calc.describe(null, '\u1234', true, (byte) -1, (short) 300, 0.5f));
        calc.ping();
        System.out.println("object methods " + p.hashCode() + " " + p.equals(p) + " " + p.equals("x") + " " + p);
        System.out.println("is proxy " + Proxy.isProxyClass(p.getClass()) + " " + Proxy.isProxyClass(ReflectOps.class)
                           + " handler " + (Proxy.getInvocationHandler(p) == h)
                           + " same class " + (Proxy.getProxyClass(ReflectOps.class.getClassLoader(), both) == p.getClass())
                           + " final " + Modifier.isFinal(p.getClass().getModifiers())
                           + " interfaces " + p.getClass().getInterfaces().length
                           + " instance " + (p instanceof Proxy));
        for (int k = 0; k < 3; k++) {
            try {
                log.setLength(k);
                calc.any();
            } catch (java.lang.reflect.UndeclaredThrowableException e) {
                System.out.println("any " + k + ": undeclared " + name(e.getUndeclaredThrowable()));
            } catch (Exception e) {
                System.out.println("any " + k + ": " + name(e) + " " + e.getMessage());
            }
        }
        try {
            calc.twice(-1);
        } catch (Exception e) {
            System.out.println("twice: " + name(e));
        }
        try {
            calc.twice(1);
        } catch (NullPointerException e) {
            System.out.println("twice null result: " + name(e));
        }
        System.out.println("log " + log.toString().trim().length());
        Object[] refused = { new Class[] { String.class }, new Class[] { Calc.class, Calc.class } };
        for (int k = 0; k < refused.length; k++) {
            try {
                Proxy.getProxyClass(ReflectOps.class.getClassLoader(), (Class[]) refused[k]);
                System.out.println("refused " + k + ": no exception");
            } catch (IllegalArgumentException e) {
                System.out.println("refused " + k + ": " + name(e));
            }
        }
        try {
            Proxy.getInvocationHandler("no proxy");
        } catch (IllegalArgumentException e) {
            System.out.println("not a proxy: " + name(e));
        }
    }
}
