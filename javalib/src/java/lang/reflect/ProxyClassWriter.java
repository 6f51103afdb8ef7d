package java.lang.reflect;

import java.io.ByteArrayOutputStream;
import java.io.DataOutputStream;
import java.io.IOException;
import java.util.ArrayList;
import java.util.HashMap;

/**
 * The class file of a proxy class (version 48): a final subclass of Proxy with a constructor
 * taking the handler, one static Method field per method, filled by the class initialiser, and
 * per method a body that boxes the arguments, calls the handler and unboxes its answer. A checked
 * exception that the method does not declare comes out as an UndeclaredThrowableException.
 */
final class ProxyClassWriter {
    /** One method of the proxy class and the exceptions it lets through. */
    static final class Entry {
        final Method method;
        Class[] exceptions;

        Entry(Method method) {
            this.method = method;
            this.exceptions = method.getExceptionTypes();
        }

        /** Keeps only the checked exceptions that the other declaration also allows. */
        void narrowExceptions(Class[] others) {
            ArrayList kept = new ArrayList();
            for (int i = 0; i < exceptions.length; i++) {
                for (int j = 0; j < others.length; j++) {
                    if (others[j].isAssignableFrom(exceptions[i])) {
                        kept.add(exceptions[i]);
                        break;
                    }
                }
            }
            exceptions = (Class[]) kept.toArray(new Class[kept.size()]);
        }
    }

    private static final String PROXY = "java/lang/reflect/Proxy";
    private static final String HANDLER = "java/lang/reflect/InvocationHandler";
    private static final String HANDLER_TYPE = "Ljava/lang/reflect/InvocationHandler;";
    private static final String METHOD_TYPE = "Ljava/lang/reflect/Method;";

    private final ByteArrayOutputStream poolBytes = new ByteArrayOutputStream();
    private final DataOutputStream pool = new DataOutputStream(poolBytes);
    private final HashMap entries = new HashMap();
    private int poolCount = 1;

    private ProxyClassWriter() {}

    static String parameterDescriptor(Class[] types) {
        StringBuffer b = new StringBuffer("(");
        for (int i = 0; i < types.length; i++) b.append(descriptor(types[i]));
        return b.append(')').toString();
    }

    static String descriptor(Class c) {
        if (c == Void.TYPE) return "V";
        if (c == Boolean.TYPE) return "Z";
        if (c == Byte.TYPE) return "B";
        if (c == Character.TYPE) return "C";
        if (c == Short.TYPE) return "S";
        if (c == Integer.TYPE) return "I";
        if (c == Long.TYPE) return "J";
        if (c == Float.TYPE) return "F";
        if (c == Double.TYPE) return "D";
        if (c.isArray()) return c.getName().replace('.', '/');
        return "L" + c.getName().replace('.', '/') + ";";
    }

    static byte[] write(String name, Class[] interfaces, Entry[] methods) {
        try {
            return new ProxyClassWriter().build(name, interfaces, methods);
        } catch (IOException e) {
            throw new InternalError(e.toString());
        }
    }

    // ---- the constant pool ----

    private int entry(String key, int tag, int a, int b, String utf) throws IOException {
        Integer known = (Integer) entries.get(key);
        if (known != null) return known.intValue();
        pool.writeByte(tag);
        if (tag == 1) pool.writeUTF(utf);
        else if (tag == 7 || tag == 8) pool.writeShort(a);
        else {
            pool.writeShort(a);
            pool.writeShort(b);
        }
        int index = poolCount++;
        entries.put(key, new Integer(index));
        return index;
    }

    private int utf(String s) throws IOException { return entry("U" + s, 1, 0, 0, s); }
    private int classRef(String internal) throws IOException { return entry("C" + internal, 7, utf(internal), 0, null); }
    private int string(String s) throws IOException { return entry("S" + s, 8, utf(s), 0, null); }
    private int nameAndType(String n, String t) throws IOException {
        return entry("N" + n + " " + t, 12, utf(n), utf(t), null);
    }
    private int member(int tag, String owner, String n, String t) throws IOException {
        return entry(tag + owner + "." + n + t, tag, classRef(owner), nameAndType(n, t), null);
    }
    private int field(String owner, String n, String t) throws IOException { return member(9, owner, n, t); }
    private int method(String owner, String n, String t) throws IOException { return member(10, owner, n, t); }
    private int interfaceMethod(String owner, String n, String t) throws IOException { return member(11, owner, n, t); }

    // ---- code ----

    private static final String[] WRAPPERS = {
        "java/lang/Boolean", "java/lang/Byte", "java/lang/Character", "java/lang/Short",
        "java/lang/Integer", "java/lang/Long", "java/lang/Float", "java/lang/Double" };
    private static final String PRIMITIVES = "ZBCSIJFD";
    private static final String[] UNBOX = {
        "booleanValue", "byteValue", "charValue", "shortValue", "intValue", "longValue",
        "floatValue", "doubleValue" };

    private static void push(DataOutputStream code, int value) throws IOException {
        if (value <= 5) code.writeByte(0x03 + value);            // iconst_n
        else if (value <= 127) { code.writeByte(0x10); code.writeByte(value); }   // bipush
        else { code.writeByte(0x11); code.writeShort(value); }    // sipush
    }

    /** Pushes the Class object of a parameter type (forName with the proxy class's loader). */
    private void pushClass(DataOutputStream code, Class c) throws IOException {
        if (c.isPrimitive()) {
            int k = PRIMITIVES.indexOf(descriptor(c));
            code.writeByte(0xB2);                                   // getstatic WRAPPER.TYPE
            code.writeShort(field(WRAPPERS[k], "TYPE", "Ljava/lang/Class;"));
        } else {
            code.writeByte(0x13);                                   // ldc_w name
            code.writeShort(string(c.getName()));
            code.writeByte(0xB8);
            code.writeShort(method("java/lang/Class", "forName", "(Ljava/lang/String;)Ljava/lang/Class;"));
        }
    }

    private byte[] initialiser(String name, Entry[] methods) throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream code = new DataOutputStream(bytes);
        for (int i = 0; i < methods.length; i++) {
            Method m = methods[i].method;
            pushClass(code, m.getDeclaringClass());
            code.writeByte(0x13);
            code.writeShort(string(m.getName()));
            Class[] types = m.getParameterTypes();
            push(code, types.length);
            code.writeByte(0xBD);                                   // anewarray Class
            code.writeShort(classRef("java/lang/Class"));
            for (int j = 0; j < types.length; j++) {
                code.writeByte(0x59);                               // dup
                push(code, j);
                pushClass(code, types[j]);
                code.writeByte(0x53);                               // aastore
            }
            code.writeByte(0xB6);
            code.writeShort(method("java/lang/Class", "getMethod",
                                   "(Ljava/lang/String;[Ljava/lang/Class;)Ljava/lang/reflect/Method;"));
            code.writeByte(0xB3);                                   // putstatic m<i>
            code.writeShort(field(name, "m" + i, METHOD_TYPE));
        }
        code.writeByte(0xB1);                                       // return
        return bytes.toByteArray();
    }

    private static int slots(Class c) { return c == Long.TYPE || c == Double.TYPE ? 2 : 1; }

    private static int loadOpcode(Class c) {
        if (!c.isPrimitive()) return 0x19;                          // aload
        if (c == Long.TYPE) return 0x16;
        if (c == Float.TYPE) return 0x17;
        if (c == Double.TYPE) return 0x18;
        return 0x15;                                                // iload
    }

    private static int returnOpcode(Class c) {
        if (c == Void.TYPE) return 0xB1;
        if (!c.isPrimitive()) return 0xB0;
        if (c == Long.TYPE) return 0xAD;
        if (c == Float.TYPE) return 0xAE;
        if (c == Double.TYPE) return 0xAF;
        return 0xAC;
    }

    /** The body of one method with its exception table; locals is set to the local count. */
    private byte[] body(String name, int index, Entry e, int[] locals, ByteArrayOutputStream table)
        throws IOException {
        Method m = e.method;
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        DataOutputStream code = new DataOutputStream(bytes);
        code.writeByte(0x2A);                                       // aload_0
        code.writeByte(0xB4);                                       // getfield h
        code.writeShort(field(PROXY, "h", HANDLER_TYPE));
        code.writeByte(0x2A);
        code.writeByte(0xB2);                                       // getstatic m<i>
        code.writeShort(field(name, "m" + index, METHOD_TYPE));
        Class[] types = m.getParameterTypes();
        int slot = 1;
        if (types.length == 0) {
            code.writeByte(0x01);                                   // aconst_null
        } else {
            push(code, types.length);
            code.writeByte(0xBD);
            code.writeShort(classRef("java/lang/Object"));
            for (int j = 0; j < types.length; j++) {
                code.writeByte(0x59);
                push(code, j);
                Class t = types[j];
                if (t.isPrimitive()) {
                    String wrapper = WRAPPERS[PRIMITIVES.indexOf(descriptor(t))];
                    code.writeByte(0xBB);                           // new wrapper
                    code.writeShort(classRef(wrapper));
                    code.writeByte(0x59);
                }
                code.writeByte(loadOpcode(t));
                code.writeByte(slot);
                if (t.isPrimitive()) {
                    String wrapper = WRAPPERS[PRIMITIVES.indexOf(descriptor(t))];
                    code.writeByte(0xB7);
                    code.writeShort(method(wrapper, "<init>", "(" + descriptor(t) + ")V"));
                }
                code.writeByte(0x53);
                slot += slots(t);
            }
        }
        code.writeByte(0xB9);                                       // invokeinterface invoke
        code.writeShort(interfaceMethod(HANDLER, "invoke",
            "(Ljava/lang/Object;Ljava/lang/reflect/Method;[Ljava/lang/Object;)Ljava/lang/Object;"));
        code.writeByte(4);
        code.writeByte(0);
        Class r = m.getReturnType();
        if (r == Void.TYPE) {
            code.writeByte(0x57);                                   // pop
        } else if (r.isPrimitive()) {
            int k = PRIMITIVES.indexOf(descriptor(r));
            code.writeByte(0xC0);                                   // checkcast wrapper
            code.writeShort(classRef(WRAPPERS[k]));
            code.writeByte(0xB6);
            code.writeShort(method(WRAPPERS[k], UNBOX[k], "()" + descriptor(r)));
        } else {
            code.writeByte(0xC0);
            code.writeShort(classRef(r.isArray() ? descriptor(r) : r.getName().replace('.', '/')));
        }
        int end = code.size();
        code.writeByte(returnOpcode(r));
        // Exceptions the method lets through are thrown again as they are.
        int rethrow = code.size();
        code.writeByte(0xBF);                                       // athrow
        DataOutputStream t = new DataOutputStream(table);
        String[] passed = { "java/lang/Error", "java/lang/RuntimeException" };
        boolean all = false;
        for (int i = 0; i < passed.length + e.exceptions.length; i++) {
            String type;
            if (i < passed.length) {
                type = passed[i];
            } else {
                Class c = e.exceptions[i - passed.length];
                if (c == Throwable.class) all = true;
                type = c.getName().replace('.', '/');
            }
            t.writeShort(0);
            t.writeShort(end);
            t.writeShort(rethrow);
            t.writeShort(classRef(type));
        }
        if (!all) {
            int wrap = code.size();
            code.writeByte(0x3A);                                   // astore slot
            code.writeByte(slot);
            code.writeByte(0xBB);
            code.writeShort(classRef("java/lang/reflect/UndeclaredThrowableException"));
            code.writeByte(0x59);
            code.writeByte(0x19);
            code.writeByte(slot);
            code.writeByte(0xB7);
            code.writeShort(method("java/lang/reflect/UndeclaredThrowableException", "<init>",
                                   "(Ljava/lang/Throwable;)V"));
            code.writeByte(0xBF);
            t.writeShort(0);
            t.writeShort(end);
            t.writeShort(wrap);
            t.writeShort(classRef("java/lang/Throwable"));
        }
        locals[0] = slot + 1;
        return bytes.toByteArray();
    }

    private void writeCode(DataOutputStream out, byte[] code, int stack, int locals,
                           byte[] table, int handlers) throws IOException {
        out.writeShort(utf("Code"));
        out.writeInt(12 + code.length + table.length);
        out.writeShort(stack);
        out.writeShort(locals);
        out.writeInt(code.length);
        out.write(code);
        out.writeShort(handlers);
        out.write(table);
        out.writeShort(0);
    }

    private byte[] build(String name, Class[] interfaces, Entry[] methods) throws IOException {
        ByteArrayOutputStream bodyBytes = new ByteArrayOutputStream();
        DataOutputStream body = new DataOutputStream(bodyBytes);
        int thisClass = classRef(name);
        int superClass = classRef(PROXY);
        body.writeShort(0x31);                                      // public final super
        body.writeShort(thisClass);
        body.writeShort(superClass);
        body.writeShort(interfaces.length);
        for (int i = 0; i < interfaces.length; i++)
            body.writeShort(classRef(interfaces[i].getName().replace('.', '/')));
        body.writeShort(methods.length);
        for (int i = 0; i < methods.length; i++) {
            body.writeShort(0x0A);                                  // private static
            body.writeShort(utf("m" + i));
            body.writeShort(utf(METHOD_TYPE));
            body.writeShort(0);
        }
        body.writeShort(methods.length + 2);
        // the constructor
        body.writeShort(0x01);
        body.writeShort(utf("<init>"));
        body.writeShort(utf("(" + HANDLER_TYPE + ")V"));
        body.writeShort(1);
        byte[] init = new byte[] { 0x2A, 0x2B, (byte) 0xB7, 0, 0, (byte) 0xB1 };
        int superInit = method(PROXY, "<init>", "(" + HANDLER_TYPE + ")V");
        init[3] = (byte) (superInit >> 8);
        init[4] = (byte) superInit;
        writeCode(body, init, 2, 2, new byte[0], 0);
        // the class initialiser
        body.writeShort(0x08);
        body.writeShort(utf("<clinit>"));
        body.writeShort(utf("()V"));
        body.writeShort(1);
        writeCode(body, initialiser(name, methods), 8, 0, new byte[0], 0);
        // the methods
        for (int i = 0; i < methods.length; i++) {
            Method m = methods[i].method;
            ByteArrayOutputStream table = new ByteArrayOutputStream();
            int[] locals = new int[1];
            byte[] code = body(name, i, methods[i], locals, table);
            body.writeShort(0x11);                                  // public final
            body.writeShort(utf(m.getName()));
            body.writeShort(utf(parameterDescriptor(m.getParameterTypes()) + descriptor(m.getReturnType())));
            Class[] ex = methods[i].exceptions;
            body.writeShort(ex.length > 0 ? 2 : 1);
            writeCode(body, code, 12, locals[0], table.toByteArray(), table.size() / 8);
            if (ex.length > 0) {
                body.writeShort(utf("Exceptions"));
                body.writeInt(2 + 2 * ex.length);
                body.writeShort(ex.length);
                for (int j = 0; j < ex.length; j++) body.writeShort(classRef(ex[j].getName().replace('.', '/')));
            }
        }
        body.writeShort(0);                                         // no class attributes
        ByteArrayOutputStream all = new ByteArrayOutputStream();
        DataOutputStream out = new DataOutputStream(all);
        out.writeInt(0xCAFEBABE);
        out.writeShort(0);
        out.writeShort(48);
        out.writeShort(poolCount);
        pool.flush();
        out.write(poolBytes.toByteArray());
        body.flush();
        out.write(bodyBytes.toByteArray());
        return all.toByteArray();
    }
}
