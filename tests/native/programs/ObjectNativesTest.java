import java.io.ObjectInputStream;
import java.io.ObjectOutputStream;
import java.io.ObjectStreamClass;
import java.io.ObjectStreamField;
import java.io.Serializable;
import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;

/**
 * The object stream natives called directly (through reflection on the stream classes' private
 * natives) on the edges their contract names: packing of primitive fields, a 0 identifier, an
 * unknown type code, canonical NaNs, the double converter, static initialisers and the type check
 * of an object field.
 */
public class ObjectNativesTest {
    static class Fields implements Serializable {
        int i;
        boolean z;
        double d;
        long j;
        float f;
        Integer boxed;
    }

    static class WithInit implements Serializable {
        static int n = Integer.parseInt("3");
    }

    static class NoInitOfItsOwn extends WithInit {
        int x;
    }

    static Method method(Class c, String name) {
        Method[] ms = c.getDeclaredMethods();
        for (int i = 0; i < ms.length; i++)
            if (ms[i].getName().equals(name)) {
                ms[i].setAccessible(true);
                return ms[i];
            }
        throw new Error("no native " + name);
    }

    // The native's exception, or null.
    static Throwable call(Method m, Object[] args) {
        try {
            m.invoke(null, args);
            return null;
        } catch (InvocationTargetException e) {
            return e.getTargetException();
        } catch (IllegalAccessException e) {
            return e;
        }
    }

    static long[] ids;
    static String names = "";

    // The field identifiers of Fields, by name.
    static long id(String name) {
        int at = names.indexOf("," + name + ",");
        if (at < 0) throw new Error("no field " + name);
        int index = 0;
        for (int k = 0; k < at; k++) if (names.charAt(k) == ',') index++;
        return ids[index];
    }

    public static void main(String[] args) throws Exception {
        ObjectStreamField[] fields = ObjectStreamClass.lookup(Fields.class).getFields();
        int prims = 0;
        for (int k = 0; k < fields.length; k++) if (fields[k].isPrimitive()) prims++;
        long[] prim = new long[prims], obj = new long[fields.length - prims];
        Check.eq("getFieldIDs", call(method(ObjectStreamClass.class, "getFieldIDs"), new Object[] { fields, prim, obj }) == null, true);
        ids = new long[fields.length];
        System.arraycopy(prim, 0, ids, 0, prims);
        System.arraycopy(obj, 0, ids, prims, obj.length);
        StringBuffer b = new StringBuffer(",");
        for (int k = 0; k < fields.length; k++) b.append(fields[k].getName()).append(',');
        names = b.toString();
        for (int k = 0; k < ids.length; k++) Check.eq("identifier of " + fields[k].getName() + " set", ids[k] != 0, true);

        Method set = method(ObjectInputStream.class, "setPrimitiveFieldValues");
        Fields o = new Fields();
        byte[] data = { 0, 0, 1, 0, 2, 0x40, 0x09, 0x21, (byte) 0xFB, 0x54, 0x44, 0x2D, 0x18 };
        Check.eq("I Z D set", call(set, new Object[] { o, new long[] { id("i"), id("z"), id("d") }, new char[] { 'I', 'Z', 'D' }, data }) == null, true);
        Check.eq("int 256", o.i, 256);
        Check.eq("boolean true", o.z, true);
        Check.eq("double pi", Double.doubleToRawLongBits(o.d), Double.doubleToRawLongBits(Math.PI));

        Fields s = new Fields();
        byte[] skip = { 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 7 };
        Check.eq("a 0 identifier for J", call(set, new Object[] { s, new long[] { 0, id("i") }, new char[] { 'J', 'I' }, skip }) == null, true);
        Check.eq("its 8 bytes skipped", s.i, 7);
        Check.eq("the long untouched", s.j, 0);

        Fields x = new Fields();
        Throwable t = call(set, new Object[] { x, new long[] { id("i"), id("z") }, new char[] { 'I', 'X' }, new byte[] { 0, 0, 0, 9, 1 } });
        Check.raised("type code X", t, "java.lang.IllegalArgumentException", "illegal typecode");
        Check.eq("the earlier field set", x.i, 9);

        Method get = method(ObjectOutputStream.class, "getPrimitiveFieldValues");
        Fields n = new Fields();
        n.f = Float.intBitsToFloat(0x7f800001);
        byte[] out = new byte[4];
        Check.eq("getPrimitiveFieldValues", call(get, new Object[] { n, new long[] { id("f") }, new char[] { 'F' }, out }) == null, true);
        Check.eq("a non-canonical NaN written as 7fc00000", (out[0] & 0xff) << 24 | (out[1] & 0xff) << 16 | (out[2] & 0xff) << 8 | (out[3] & 0xff), 0x7fc00000);

        double[] doubles = new double[2];
        Check.eq("bytesToDoubles", call(method(ObjectInputStream.class, "bytesToDoubles"),
            new Object[] { new byte[] { 9, 0x3F, (byte) 0xF0, 0, 0, 0, 0, 0, 0 }, new Integer(1), doubles, new Integer(1), new Integer(1) }) == null, true);
        Check.eq("1.0 stored at the offset", doubles[1] == 1.0 && doubles[0] == 0.0, true);

        Method init = method(ObjectStreamClass.class, "hasStaticInitializer");
        Check.eq("a class with its own static initialiser", ((Boolean) init.invoke(null, new Object[] { WithInit.class })).booleanValue(), true);
        Check.eq("a class whose superclass has one", ((Boolean) init.invoke(null, new Object[] { NoInitOfItsOwn.class })).booleanValue(), false);

        Method setObject = method(ObjectInputStream.class, "setObjectFieldValue");
        Fields c = new Fields();
        t = call(setObject, new Object[] { c, new Long(id("boxed")), Integer.class, "not an Integer" });
        Check.eq("a String into an Integer field", t == null ? "nothing" : t.getClass().getName(), "java.lang.ClassCastException");
        Check.eq("the field left null", c.boxed == null, true);
        Check.eq("an Integer into it", call(setObject, new Object[] { c, new Long(id("boxed")), Integer.class, new Integer(5) }) == null
                 && c.boxed.intValue() == 5, true);
        Check.done();
    }
}
