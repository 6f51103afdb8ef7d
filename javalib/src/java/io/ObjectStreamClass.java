package java.io;

import java.lang.reflect.Constructor;
import java.lang.reflect.Field;
import java.lang.reflect.Member;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.security.MessageDigest;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.Comparator;
import java.util.Hashtable;

/** A class as the object streams see it: name, serial version, flags and serialisable fields. */
public class ObjectStreamClass implements Serializable {
    public static final ObjectStreamField[] NO_FIELDS = new ObjectStreamField[0];
    private static final Hashtable localDescs = new Hashtable();

    static { initNative(); }

    private Class cl;
    private String name;
    private long suid;
    private boolean suidKnown;
    private boolean serializable, externalizable;
    private byte flags;
    private ObjectStreamField[] fields = NO_FIELDS;
    private ObjectStreamClass superDesc;
    private Method writeObjectMethod, readObjectMethod;
    private Method writeReplaceMethod, readResolveMethod;
    // For the natives' transfers.
    int primDataSize, numObjFields;
    long[] primIDs, objIDs;
    char[] primTypes;
    Class[] objTypes;

    private ObjectStreamClass() {}

    public static ObjectStreamClass lookup(Class cl) {
        if (!Serializable.class.isAssignableFrom(cl)) return null;
        return lookupAny(cl);
    }

    static ObjectStreamClass lookupAny(Class cl) {
        ObjectStreamClass desc = (ObjectStreamClass) localDescs.get(cl);
        if (desc == null) {
            desc = new ObjectStreamClass();
            localDescs.put(cl, desc);
            desc.initLocal(cl);
        }
        return desc;
    }

    private void initLocal(Class c) {
        cl = c;
        name = c.getName();
        serializable = Serializable.class.isAssignableFrom(c);
        externalizable = Externalizable.class.isAssignableFrom(c);
        Class sup = c.getSuperclass();
        if (sup != null && Serializable.class.isAssignableFrom(sup)) superDesc = lookupAny(sup);
        if (serializable && !c.isArray()) {
            writeReplaceMethod = inheritableMethod(c, "writeReplace");
            readResolveMethod = inheritableMethod(c, "readResolve");
        }
        if (serializable && !c.isArray() && !externalizable) {
            ObjectStreamField[] persistent = persistentFields(c);
            if (persistent != null) {
                fields = persistent;
            } else {
                Field[] declared = c.getDeclaredFields();
                ArrayList list = new ArrayList();
                for (int i = 0; i < declared.length; i++) {
                    int m = declared[i].getModifiers();
                    if ((m & (Modifier.STATIC | Modifier.TRANSIENT)) != 0) continue;
                    list.add(new ObjectStreamField(declared[i].getName(), signature(declared[i].getType()), declared[i]));
                }
                fields = (ObjectStreamField[]) list.toArray(new ObjectStreamField[list.size()]);
            }
            Arrays.sort(fields);
            writeObjectMethod = privateMethod(c, "writeObject", ObjectOutputStream.class);
            readObjectMethod = privateMethod(c, "readObject", ObjectInputStream.class);
        }
        flags = 0;
        if (externalizable) flags |= ObjectStreamConstants.SC_EXTERNALIZABLE | ObjectStreamConstants.SC_BLOCK_DATA;
        else if (serializable) flags |= ObjectStreamConstants.SC_SERIALIZABLE;
        if (writeObjectMethod != null) flags |= ObjectStreamConstants.SC_WRITE_METHOD;
        computeIDs();
    }

    /** A descriptor read from a stream, bound to the local class (null when there is none). */
    static ObjectStreamClass fromStream(String name, long suid, byte flags, ObjectStreamField[] streamFields,
                                        Class local, ObjectStreamClass superDesc) throws InvalidClassException {
        ObjectStreamClass d = new ObjectStreamClass();
        d.name = name;
        d.suid = suid;
        d.suidKnown = true;
        d.flags = flags;
        d.superDesc = superDesc;
        d.cl = local;
        d.externalizable = (flags & ObjectStreamConstants.SC_EXTERNALIZABLE) != 0;
        d.serializable = (flags & ObjectStreamConstants.SC_SERIALIZABLE) != 0 || d.externalizable;
        if (local != null) {
            ObjectStreamClass ours = lookupAny(local);
            if (!local.isArray() && ours.serializable && ours.getSerialVersionUID() != suid)
                throw new InvalidClassException(name, "local class incompatible: stream classdesc serialVersionUID = "
                    + suid + ", local class serialVersionUID = " + ours.getSerialVersionUID());
            if (!ours.serializable && d.serializable)
                throw new InvalidClassException(name, "class invalid for deserialization");
            d.readObjectMethod = ours.readObjectMethod;
            for (int i = 0; i < streamFields.length; i++) {
                ObjectStreamField f = streamFields[i];
                for (int k = 0; k < ours.fields.length; k++) {
                    ObjectStreamField o = ours.fields[k];
                    if (o.getName().equals(f.getName())) {
                        if (o.getTypeCode() != f.getTypeCode() && !(!o.isPrimitive() && !f.isPrimitive()))
                            throw new InvalidClassException(name, "incompatible types for field " + f.getName());
                        f.setField(o.getField());
                    }
                }
            }
        }
        d.fields = streamFields;
        d.computeIDs();
        return d;
    }

    private void computeIDs() {
        int nPrim = 0;
        primDataSize = 0;
        for (int i = 0; i < fields.length; i++) {
            if (fields[i].isPrimitive()) {
                nPrim++;
                fields[i].setOffset(primDataSize);
                primDataSize += size(fields[i].getTypeCode());
            } else {
                fields[i].setOffset(i - nPrim);
            }
        }
        numObjFields = fields.length - nPrim;
        primIDs = new long[nPrim];
        objIDs = new long[numObjFields];
        primTypes = new char[nPrim];
        objTypes = new Class[numObjFields];
        for (int i = 0, p = 0, o = 0; i < fields.length; i++) {
            if (fields[i].isPrimitive()) primTypes[p++] = fields[i].getTypeCode();
            else objTypes[o++] = fields[i].getField() != null ? fields[i].getField().getType() : Object.class;
        }
        if (fields.length > 0) getFieldIDs(fields, primIDs, objIDs);
    }

    private static int size(char t) {
        switch (t) {
        case 'Z': case 'B': return 1;
        case 'C': case 'S': return 2;
        case 'I': case 'F': return 4;
        default: return 8;
        }
    }

    // The fields a class names in its private static final serialPersistentFields, each bound to
    // the class's own field of that name and type when it has one; null when it names none.
    private static ObjectStreamField[] persistentFields(Class c) {
        ObjectStreamField[] named;
        try {
            Field f = c.getDeclaredField("serialPersistentFields");
            int mask = Modifier.PRIVATE | Modifier.STATIC | Modifier.FINAL;
            if ((f.getModifiers() & mask) != mask || f.getType() != ObjectStreamField[].class) return null;
            f.setAccessible(true);
            named = (ObjectStreamField[]) f.get(null);
        } catch (NoSuchFieldException e) {
            return null;
        } catch (IllegalAccessException e) {
            return null;
        }
        if (named == null) return null;
        ObjectStreamField[] out = new ObjectStreamField[named.length];
        for (int i = 0; i < named.length; i++) {
            ObjectStreamField n = named[i];
            Field bound = null;
            try {
                Field f = c.getDeclaredField(n.getName());
                if ((f.getModifiers() & Modifier.STATIC) == 0 && signature(f.getType()).equals(n.getSignature()))
                    bound = f;
            } catch (NoSuchFieldException e) {
            }
            out[i] = new ObjectStreamField(n.getName(), n.getSignature(), bound);
        }
        return out;
    }

    // The method name()Object of the class or a superclass that the class may call: its own, a
    // public or protected one, or a package one of its package.
    private static Method inheritableMethod(Class c, String name) {
        for (Class k = c; k != null; k = k.getSuperclass()) {
            Method[] ms = k.getDeclaredMethods();
            for (int i = 0; i < ms.length; i++) {
                Method m = ms[i];
                if (!m.getName().equals(name) || m.getParameterTypes().length != 0 || m.getReturnType() != Object.class)
                    continue;
                int mods = m.getModifiers();
                if ((mods & (Modifier.STATIC | Modifier.ABSTRACT)) != 0) return null;
                boolean ok = k == c || (mods & (Modifier.PUBLIC | Modifier.PROTECTED)) != 0
                    || ((mods & Modifier.PRIVATE) == 0 && packageOf(k).equals(packageOf(c)));
                if (!ok) return null;
                m.setAccessible(true);
                return m;
            }
        }
        return null;
    }

    private static String packageOf(Class c) {
        String n = c.getName();
        int dot = n.lastIndexOf('.');
        return dot < 0 ? "" : n.substring(0, dot);
    }

    private static Method privateMethod(Class c, String name, Class arg) {
        Method[] ms = c.getDeclaredMethods();
        for (int i = 0; i < ms.length; i++) {
            Method m = ms[i];
            Class[] p = m.getParameterTypes();
            if (m.getName().equals(name) && p.length == 1 && p[0] == arg && m.getReturnType() == Void.TYPE
                && (m.getModifiers() & (Modifier.STATIC | Modifier.PRIVATE)) == Modifier.PRIVATE) {
                m.setAccessible(true);
                return m;
            }
        }
        return null;
    }

    public String getName() { return name; }
    public Class forClass() { return cl; }
    public ObjectStreamField[] getFields() { return (ObjectStreamField[]) fields.clone(); }
    public ObjectStreamField getField(String n) {
        for (int i = 0; i < fields.length; i++) if (fields[i].getName().equals(n)) return fields[i];
        return null;
    }
    public String toString() { return name + ": static final long serialVersionUID = " + getSerialVersionUID() + "L;"; }

    public long getSerialVersionUID() {
        if (!suidKnown) {
            suid = declaredSUID(cl);
            suidKnown = true;
        }
        return suid;
    }

    ObjectStreamField[] fields() { return fields; }
    ObjectStreamClass getSuperDesc() { return superDesc; }
    byte getFlags() { return flags; }
    boolean isExternalizable() { return externalizable; }
    boolean isSerializable() { return serializable; }
    Method writeObjectMethod() { return writeObjectMethod; }
    Method readObjectMethod() { return readObjectMethod; }
    Method writeReplaceMethod() { return writeReplaceMethod; }
    Method readResolveMethod() { return readResolveMethod; }

    /** What method (writeReplace or readResolve) answers for obj; its exceptions as the streams raise them. */
    static Object invokeReplacing(Method method, Object obj) throws ObjectStreamException {
        try {
            return method.invoke(obj, new Object[0]);
        } catch (java.lang.reflect.InvocationTargetException e) {
            Throwable t = e.getTargetException();
            if (t instanceof ObjectStreamException) throw (ObjectStreamException) t;
            if (t instanceof RuntimeException) throw (RuntimeException) t;
            if (t instanceof Error) throw (Error) t;
            throw new InternalError(t.toString());
        } catch (IllegalAccessException e) {
            throw new InternalError(e.getMessage());
        }
    }

    private static long declaredSUID(Class cl) {
        if (!cl.isArray()) {
            try {
                Field f = cl.getDeclaredField("serialVersionUID");
                int m = f.getModifiers();
                if ((m & (Modifier.STATIC | Modifier.FINAL)) == (Modifier.STATIC | Modifier.FINAL) && f.getType() == Long.TYPE) {
                    f.setAccessible(true);
                    return ((Long) f.get(null)).longValue();
                }
            } catch (NoSuchFieldException e) {
            } catch (IllegalAccessException e) {
            }
        }
        return defaultSUID(cl);
    }

    /** The serial version computed from the class's name, modifiers, interfaces and members. */
    private static long defaultSUID(Class cl) {
        if (!Serializable.class.isAssignableFrom(cl)) return 0L;
        try {
            ByteArrayOutputStream bytes = new ByteArrayOutputStream();
            DataOutputStream out = new DataOutputStream(bytes);
            out.writeUTF(cl.getName());
            int mods = cl.getModifiers() & (Modifier.PUBLIC | Modifier.FINAL | Modifier.INTERFACE | Modifier.ABSTRACT);
            Method[] methods = cl.getDeclaredMethods();
            if ((mods & Modifier.INTERFACE) != 0)
                mods = methods.length > 0 ? mods | Modifier.ABSTRACT : mods & ~Modifier.ABSTRACT;
            out.writeInt(mods);
            if (!cl.isArray()) {
                Class[] interfaces = cl.getInterfaces();
                String[] names = new String[interfaces.length];
                for (int i = 0; i < names.length; i++) names[i] = interfaces[i].getName();
                Arrays.sort(names);
                for (int i = 0; i < names.length; i++) out.writeUTF(names[i]);
            }
            Field[] fs = cl.getDeclaredFields();
            Arrays.sort(fs, new Comparator() {
                public int compare(Object a, Object b) { return ((Field) a).getName().compareTo(((Field) b).getName()); }
            });
            for (int i = 0; i < fs.length; i++) {
                int m = fs[i].getModifiers();
                if ((m & Modifier.PRIVATE) != 0 && (m & (Modifier.STATIC | Modifier.TRANSIENT)) != 0) continue;
                out.writeUTF(fs[i].getName());
                out.writeInt(m & (Modifier.PUBLIC | Modifier.PRIVATE | Modifier.PROTECTED | Modifier.STATIC
                                  | Modifier.FINAL | Modifier.VOLATILE | Modifier.TRANSIENT));
                out.writeUTF(signature(fs[i].getType()));
            }
            if (hasStaticInitializer(cl)) {
                out.writeUTF("<clinit>");
                out.writeInt(Modifier.STATIC);
                out.writeUTF("()V");
            }
            int memberMask = Modifier.PUBLIC | Modifier.PRIVATE | Modifier.PROTECTED | Modifier.STATIC | Modifier.FINAL
                | Modifier.SYNCHRONIZED | Modifier.NATIVE | Modifier.ABSTRACT | Modifier.STRICT;
            Constructor[] cs = cl.getDeclaredConstructors();
            String[][] ctors = new String[cs.length][];
            for (int i = 0; i < cs.length; i++)
                ctors[i] = new String[] { "<init>", methodSignature(cs[i].getParameterTypes(), Void.TYPE),
                                          String.valueOf(cs[i].getModifiers()) };
            writeMembers(out, ctors, memberMask);
            String[][] ms = new String[methods.length][];
            for (int i = 0; i < methods.length; i++)
                ms[i] = new String[] { methods[i].getName(),
                                       methodSignature(methods[i].getParameterTypes(), methods[i].getReturnType()),
                                       String.valueOf(methods[i].getModifiers()) };
            writeMembers(out, ms, memberMask);
            out.flush();
            byte[] hash = MessageDigest.getInstance("SHA").digest(bytes.toByteArray());
            long h = 0;
            for (int i = Math.min(hash.length, 8) - 1; i >= 0; i--) h = (h << 8) | (hash[i] & 0xFF);
            return h;
        } catch (IOException e) {
            throw new InternalError();
        } catch (java.security.NoSuchAlgorithmException e) {
            throw new SecurityException(e.getMessage());
        }
    }

    // Non-private members sorted by name, then signature: name, modifiers, signature with dots.
    private static void writeMembers(DataOutputStream out, String[][] members, int mask) throws IOException {
        Arrays.sort(members, new Comparator() {
            public int compare(Object a, Object b) {
                String[] x = (String[]) a, y = (String[]) b;
                int c = x[0].compareTo(y[0]);
                return c != 0 ? c : x[1].compareTo(y[1]);
            }
        });
        for (int i = 0; i < members.length; i++) {
            int m = Integer.parseInt(members[i][2]);
            if ((m & Modifier.PRIVATE) != 0) continue;
            out.writeUTF(members[i][0]);
            out.writeInt(m & mask);
            out.writeUTF(members[i][1].replace('/', '.'));
        }
    }

    static String signature(Class c) {
        if (c.isArray()) return c.getName().replace('.', '/');
        if (c == Integer.TYPE) return "I";
        if (c == Byte.TYPE) return "B";
        if (c == Long.TYPE) return "J";
        if (c == Float.TYPE) return "F";
        if (c == Double.TYPE) return "D";
        if (c == Short.TYPE) return "S";
        if (c == Character.TYPE) return "C";
        if (c == Boolean.TYPE) return "Z";
        if (c == Void.TYPE) return "V";
        return "L" + c.getName().replace('.', '/') + ";";
    }

    private static String methodSignature(Class[] params, Class ret) {
        StringBuffer b = new StringBuffer("(");
        for (int i = 0; i < params.length; i++) b.append(signature(params[i]));
        return b.append(')').append(signature(ret)).toString();
    }

    private static native void initNative();
    private static native void getFieldIDs(ObjectStreamField[] fields, long[] primFieldIDs, long[] objFieldIDs);
    private static native boolean hasStaticInitializer(Class cl);
}
