import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.ObjectInputStream;
import java.io.ObjectOutputStream;
import java.io.Serializable;

/**
 * Objects through the object streams for object_peer_test.py, which runs this program under java
 * -Xint and jrun: "write" prints the stream of a fixed object graph (every primitive type, arrays,
 * NaNs, shared and cyclic references, strings, a class with a superclass that is not serialisable);
 * "read HEX..." reads each such stream and prints every value it holds, or the exception's class.
 */
public class ObjectCheck {
    public static void main(String[] args) throws Exception {
        if (args[0].equals("write")) {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            ObjectOutputStream out = new ObjectOutputStream(bytes);
            Object[] graph = graph();
            out.writeObject(graph);
            out.writeInt(0x12345678);
            out.writeUTF("after \u00e9");
            out.writeObject(graph[1]);
            out.close();
            System.out.println(Hex.text(bytes.toByteArray()));
        } else {
            for (int i = 1; i < args.length; i++) {
                if (i > 1) System.out.println("--");
                try {
                    read(args[i]);
                } catch (Exception e) {
                    String name = e.getClass().getName();
                    System.out.println("exception " + name.substring(name.lastIndexOf('.') + 1));
                }
            }
        }
    }

    static void read(String hex) throws Exception {
        {
            ObjectInputStream in = new ObjectInputStream(new ByteArrayInputStream(Hex.parse(hex)));
            Object[] graph = (Object[]) in.readObject();
            StringBuffer b = new StringBuffer();
            for (int i = 0; i < graph.length; i++) b.append(i).append(": ").append(show(graph[i])).append('\n');
            b.append("int ").append(Integer.toHexString(in.readInt())).append('\n');
            b.append("utf ").append(in.readUTF()).append('\n');
            b.append("same ").append(in.readObject() == graph[1]).append('\n');
            Node n = (Node) graph[2];
            b.append("cycle ").append(n.next.next == n).append(" shared ").append(n.data == ((Node) n.next).data).append('\n');
            b.append("replaced shared ").append(graph[17] == graph[18]).append('\n');
            System.out.print(b);
        }
    }

    static Object[] graph() {
        Prims p = new Prims();
        p.z = true; p.b = -2; p.c = '\u20ac'; p.s = -300; p.i = 0x7fffffff; p.j = -1234567890123L;
        p.f = Float.intBitsToFloat(0x7f800001); p.d = Double.longBitsToDouble(0x7ff0000000000001L);
        Derived d = new Derived();
        d.i = 5; d.f = -0.0f; d.d = Math.PI; d.tag = "derived"; d.kept = 99; d.skipped = 7;
        Replaced replaced = new Replaced(77);
        Node a = new Node(), b = new Node();
        a.name = "a"; b.name = "b";
        a.next = b; b.next = a;
        a.data = b.data = new int[] { 1, -1, 0x80000000 };
        a.any = new double[] { 1.0, Double.NaN, Double.longBitsToDouble(0x7ff8000000000123L), -0.0 };
        b.any = new float[] { Float.NaN, Float.intBitsToFloat(0xffc00001), 1.5f };
        return new Object[] { p, d, a, null, "str\u00e9\u4e2d", new String[] { "x", null, "x" },
                              new long[] { Long.MIN_VALUE, 1 }, new boolean[] { true, false },
                              new char[] { 'q', '\uffff' }, new short[] { -1, 2 }, new byte[] { -128, 127 },
                              new Object[][] { { "deep" }, {} }, a, middle(), new Pair(), new Child(),
                              new Custom(-5, "custom"), replaced, replaced, Singleton.ONE,
                              new Persistent(21, "fields") };
    }

    static Middle middle() {
        Middle m = new Middle();
        m.middle = 7;
        m.base = 1;
        return m;
    }

    static String show(Object o) {
        if (o == null) return "null";
        if (o instanceof Prims) {
            Prims p = (Prims) o;
            String s = "Prims " + p.z + " " + p.b + " " + (int) p.c + " " + p.s + " " + p.i + " " + p.j + " "
                + Integer.toHexString(Float.floatToRawIntBits(p.f)) + " " + Long.toHexString(Double.doubleToRawLongBits(p.d));
            if (o instanceof Derived) {
                Derived d = (Derived) o;
                s += " Derived " + d.tag + " " + d.kept + " " + d.skipped;
            }
            return s;
        }
        if (o instanceof Node) {
            Node n = (Node) o;
            return "Node " + n.name + " next " + n.next.name + " data " + show(n.data) + " any " + show(n.any);
        }
        if (o instanceof Pair) return "Pair " + show(((Pair) o).aaa) + " " + ((Pair) o).bbb;
        if (o instanceof Replaced) return "Replaced " + ((Replaced) o).value;
        if (o instanceof Singleton) return "Singleton same " + (o == Singleton.ONE);
        if (o instanceof Persistent) return "Persistent " + ((Persistent) o).total + " " + ((Persistent) o).label + " " + ((Persistent) o).seen;
        if (o instanceof Custom) return "Custom " + ((Custom) o).count + " " + ((Custom) o).label + " " + ((Custom) o).extra;
        if (o instanceof Child) return "Child " + ((Child) o).v + " " + ((Child) o).w;
        if (o instanceof Middle) return "Middle " + ((Middle) o).middle + " base " + ((Middle) o).base;
        if (o instanceof int[]) {
            int[] a = (int[]) o;
            String s = "int[" + a.length + "]";
            for (int i = 0; i < a.length; i++) s += " " + a[i];
            return s;
        }
        if (o instanceof double[]) {
            double[] a = (double[]) o;
            String s = "double[" + a.length + "]";
            for (int i = 0; i < a.length; i++) s += " " + Long.toHexString(Double.doubleToRawLongBits(a[i]));
            return s;
        }
        if (o instanceof float[]) {
            float[] a = (float[]) o;
            String s = "float[" + a.length + "]";
            for (int i = 0; i < a.length; i++) s += " " + Integer.toHexString(Float.floatToRawIntBits(a[i]));
            return s;
        }
        if (o instanceof long[]) {
            long[] a = (long[]) o;
            return "long[] " + a[0] + " " + a[1];
        }
        if (o instanceof boolean[]) return "boolean[] " + ((boolean[]) o)[0] + " " + ((boolean[]) o)[1];
        if (o instanceof char[]) return "char[] " + (int) ((char[]) o)[0] + " " + (int) ((char[]) o)[1];
        if (o instanceof short[]) return "short[] " + ((short[]) o)[0] + " " + ((short[]) o)[1];
        if (o instanceof byte[]) return "byte[] " + ((byte[]) o)[0] + " " + ((byte[]) o)[1];
        if (o instanceof Object[]) {
            Object[] a = (Object[]) o;
            String s = o.getClass().getName() + "[" + a.length + "]";
            for (int i = 0; i < a.length; i++) s += " (" + show(a[i]) + ")";
            if (a.length == 3 && a[0] != null) s += " same " + (a[0] == a[2]);
            return s;
        }
        return o.getClass().getName() + " " + o;
    }
}

class Prims implements Serializable {
    boolean z;
    byte b;
    char c;
    short s;
    int i;
    long j;
    float f;
    double d;
}

class Base {
    int base;
    Base() { base = 42; }
}

class Middle extends Base implements Serializable {
    int middle = 1;
}

class Derived extends Prims {
    String tag;
    int kept;
    transient int skipped;
    static int counter;
}

class Node implements Serializable {
    String name;
    Node next;
    int[] data;
    Object any;
}

class Pair implements Serializable {
    Object aaa = new int[] { 3 };
    String bbb = "s";
}

class WithInit implements Serializable {
    static int seed = Integer.parseInt("17");
    int v = seed;
}

class Child extends WithInit {
    int w = 2;
}

/** An explicit serial version, and writeObject/readObject with data of their own after the fields. */
class Custom implements Serializable {
    private static final long serialVersionUID = -0x0123456789abcdefL;
    int count;
    String label;
    transient String extra;

    Custom(int count, String label) {
        this.count = count;
        this.label = label;
    }

    private void writeObject(java.io.ObjectOutputStream out) throws java.io.IOException {
        out.defaultWriteObject();
        out.writeInt(count * 3);
        out.writeObject("extra of " + label);
    }

    private void readObject(java.io.ObjectInputStream in) throws java.io.IOException, ClassNotFoundException {
        in.defaultReadObject();
        extra = in.readInt() + " " + in.readObject();
    }
}

/** Written as a Stand, which reads back as a Replaced: both references stay one object. */
class Replaced implements Serializable {
    int value;
    Replaced(int value) { this.value = value; }
    Object writeReplace() { return new Stand(value); }
}

class Stand implements Serializable {
    int v;
    Stand(int v) { this.v = v; }
    private Object readResolve() { return new Replaced(v + 1); }
}

class Singleton implements Serializable {
    static final Singleton ONE = new Singleton();
    private Singleton() {}
    protected Object readResolve() { return ONE; }
}

/** Its stream fields are named in serialPersistentFields and moved by putFields and readFields. */
class Persistent implements Serializable {
    private static final java.io.ObjectStreamField[] serialPersistentFields = {
        new java.io.ObjectStreamField("total", Integer.TYPE), new java.io.ObjectStreamField("label", String.class),
        new java.io.ObjectStreamField("ratio", Double.TYPE) };
    int total;
    transient String label;
    int notStreamed = 5;
    transient String seen;

    Persistent(int total, String label) {
        this.total = total;
        this.label = label;
    }

    private void writeObject(java.io.ObjectOutputStream out) throws java.io.IOException {
        java.io.ObjectOutputStream.PutField f = out.putFields();
        f.put("total", total * 2);
        f.put("label", "L:" + label);
        f.put("ratio", -0.25);
        try {
            f.put("total", 1L);
        } catch (IllegalArgumentException e) {
            label += " (refused)";
        }
        out.writeFields();
        out.writeInt(notStreamed);
    }

    private void readObject(java.io.ObjectInputStream in) throws java.io.IOException, ClassNotFoundException {
        java.io.ObjectInputStream.GetField f = in.readFields();
        total = f.get("total", -1) / 2;
        label = (String) f.get("label", "none");
        String missing;
        try {
            f.get("nothing", 0);
            missing = "accepted";
        } catch (IllegalArgumentException e) {
            missing = "refused";
        }
        String unnamed;
        try {
            f.defaulted("notStreamed");
            unnamed = "accepted";
        } catch (IllegalArgumentException e) {
            unnamed = "refused";
        }
        seen = f.get("ratio", 0.0) + " defaulted " + f.defaulted("ratio") + " unnamed " + unnamed
            + " missing " + missing + " then " + in.readInt();
    }
}
