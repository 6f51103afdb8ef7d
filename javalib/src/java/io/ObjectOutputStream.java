package java.io;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.IdentityHashMap;

/** Writes objects in the stream protocol, version 2 (block data mode). */
public class ObjectOutputStream extends OutputStream implements ObjectOutput, ObjectStreamConstants {
    private final DataOutputStream out;
    private final byte[] block = new byte[1024];
    private int blockCount;
    private boolean blockMode;
    private IdentityHashMap handles = new IdentityHashMap();
    // Objects written through writeReplace: the original and what stood in for it.
    private IdentityHashMap subs = new IdentityHashMap();
    private PutFieldImpl curPut;
    private int nextHandle = baseWireHandle;
    private int depth;
    // The object and class whose writeObject runs, for defaultWriteObject.
    private Object currentObject;
    private ObjectStreamClass currentDesc;

    public ObjectOutputStream(OutputStream out) throws IOException {
        this.out = new DataOutputStream(out);
        writeStreamHeader();
        setBlockDataMode(true);
    }

    protected ObjectOutputStream() throws IOException {
        this.out = null;
    }

    protected void writeStreamHeader() throws IOException {
        out.writeShort(STREAM_MAGIC);
        out.writeShort(STREAM_VERSION);
    }

    public void useProtocolVersion(int version) throws IOException {
        if (version != PROTOCOL_VERSION_2 && version != PROTOCOL_VERSION_1)
            throw new IllegalArgumentException("unknown version: " + version);
        if (version == PROTOCOL_VERSION_1) throw new UnsupportedOperationException("protocol version 1");
    }

    private boolean setBlockDataMode(boolean on) throws IOException {
        boolean was = blockMode;
        if (was != on) {
            drain();
            blockMode = on;
        }
        return was;
    }

    private void drain() throws IOException {
        if (blockCount == 0) return;
        if (blockCount <= 255) {
            out.writeByte(TC_BLOCKDATA);
            out.writeByte(blockCount);
        } else {
            out.writeByte(TC_BLOCKDATALONG);
            out.writeInt(blockCount);
        }
        out.write(block, 0, blockCount);
        blockCount = 0;
    }

    // Raw bytes: into the current block in block data mode, else straight out.
    private void put(byte[] b, int off, int len) throws IOException {
        if (!blockMode) {
            out.write(b, off, len);
            return;
        }
        while (len > 0) {
            if (blockCount == block.length) drain();
            int n = Math.min(len, block.length - blockCount);
            System.arraycopy(b, off, block, blockCount, n);
            blockCount += n;
            off += n;
            len -= n;
        }
    }

    private final byte[] scratch = new byte[8];
    private void putBE(long v, int n) throws IOException {
        for (int i = n - 1; i >= 0; i--, v >>= 8) scratch[i] = (byte) v;
        put(scratch, 0, n);
    }

    public void write(int b) throws IOException { putBE(b, 1); }
    public void write(byte[] b) throws IOException { write(b, 0, b.length); }
    public void write(byte[] b, int off, int len) throws IOException {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        put(b, off, len);
    }
    public void writeBoolean(boolean v) throws IOException { putBE(v ? 1 : 0, 1); }
    public void writeByte(int v) throws IOException { putBE(v, 1); }
    public void writeShort(int v) throws IOException { putBE(v, 2); }
    public void writeChar(int v) throws IOException { putBE(v, 2); }
    public void writeInt(int v) throws IOException { putBE(v, 4); }
    public void writeLong(long v) throws IOException { putBE(v, 8); }
    public void writeFloat(float v) throws IOException { putBE(Float.floatToIntBits(v), 4); }
    public void writeDouble(double v) throws IOException { putBE(Double.doubleToLongBits(v), 8); }
    public void writeBytes(String s) throws IOException {
        for (int i = 0; i < s.length(); i++) putBE(s.charAt(i), 1);
    }
    public void writeChars(String s) throws IOException {
        for (int i = 0; i < s.length(); i++) putBE(s.charAt(i), 2);
    }
    public void writeUTF(String s) throws IOException {
        byte[] utf = utf(s);
        if (utf.length > 65535) throw new UTFDataFormatException();
        putBE(utf.length, 2);
        put(utf, 0, utf.length);
    }

    static byte[] utf(String s) {
        int n = 0;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            n += c >= 1 && c <= 0x7f ? 1 : c <= 0x7ff ? 2 : 3;
        }
        byte[] b = new byte[n];
        int k = 0;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c >= 1 && c <= 0x7f) {
                b[k++] = (byte) c;
            } else if (c <= 0x7ff) {
                b[k++] = (byte) (0xc0 | c >> 6);
                b[k++] = (byte) (0x80 | (c & 0x3f));
            } else {
                b[k++] = (byte) (0xe0 | c >> 12);
                b[k++] = (byte) (0x80 | (c >> 6 & 0x3f));
                b[k++] = (byte) (0x80 | (c & 0x3f));
            }
        }
        return b;
    }

    public void flush() throws IOException {
        drain();
        out.flush();
    }
    protected void drain0() throws IOException { drain(); }
    public void close() throws IOException {
        flush();
        out.close();
    }

    public void reset() throws IOException {
        if (depth != 0) throw new IOException("stream active");
        boolean was = setBlockDataMode(false);
        out.writeByte(TC_RESET);
        handles = new IdentityHashMap();
        subs = new IdentityHashMap();
        nextHandle = baseWireHandle;
        setBlockDataMode(was);
    }

    private void assign(Object o) {
        if (o == unsharedNow) {
            unsharedNow = null;
            nextHandle++;
            return;
        }
        handles.put(o, new Integer(nextHandle++));
    }

    /** The object writeUnshared is writing, until it has its handle (which nothing refers to). */
    private Object unsharedNow;

    /** Writes the object as a new one, even when it was written before; later writes of it do not refer back to it. */
    public void writeUnshared(Object obj) throws IOException {
        boolean was = setBlockDataMode(false);
        depth++;
        try {
            unsharedNow = obj;
            if (obj == null) {
                out.writeByte(TC_NULL);
            } else {
                writeFresh(obj);
            }
        } finally {
            unsharedNow = null;
            depth--;
            setBlockDataMode(was);
        }
    }

    public final void writeObject(Object obj) throws IOException {
        boolean was = setBlockDataMode(false);
        depth++;
        try {
            writeObject0(obj);
        } finally {
            depth--;
            setBlockDataMode(was);
        }
    }

    private void writeObject0(Object obj) throws IOException {
        if (obj != null && subs.containsKey(obj)) obj = subs.get(obj);
        if (writtenAlready(obj)) return;
        writeFresh(obj);
    }

    private void writeFresh(Object obj) throws IOException {
        if (!(obj instanceof Class) && !(obj instanceof ObjectStreamClass) && !(obj instanceof String)
            && !obj.getClass().isArray()) {
            // The class's writeReplace, again for each new class it answers.
            Object orig = obj;
            for (Class cl = obj.getClass();;) {
                ObjectStreamClass d = ObjectStreamClass.lookup(cl);
                if (d == null || d.writeReplaceMethod() == null) break;
                obj = ObjectStreamClass.invokeReplacing(d.writeReplaceMethod(), obj);
                if (obj == null || obj.getClass() == cl) break;
                cl = obj.getClass();
            }
            if (obj != orig) {
                if (unsharedNow == orig) unsharedNow = obj;
                subs.put(orig, obj);
                if (writtenAlready(obj)) return;
            }
        }
        if (obj instanceof Class) {
            out.writeByte(TC_CLASS);
            writeClassDesc(ObjectStreamClass.lookupAny((Class) obj));
            assign(obj);
        } else if (obj instanceof ObjectStreamClass) {
            writeClassDesc((ObjectStreamClass) obj);
        } else if (obj instanceof String) {
            writeString((String) obj);
        } else if (obj.getClass().isArray()) {
            writeArray(obj);
        } else {
            ObjectStreamClass desc = ObjectStreamClass.lookup(obj.getClass());
            if (desc == null) throw new NotSerializableException(obj.getClass().getName());
            out.writeByte(TC_OBJECT);
            writeClassDesc(desc);
            assign(obj);
            if (desc.isExternalizable()) {
                setBlockDataMode(true);
                ((Externalizable) obj).writeExternal(this);
                setBlockDataMode(false);
                out.writeByte(TC_ENDBLOCKDATA);
            } else {
                writeSerialData(obj, desc);
            }
        }
    }

    // Null or an object written before: its mark, and true.
    private boolean writtenAlready(Object obj) throws IOException {
        if (obj == null) {
            out.writeByte(TC_NULL);
            return true;
        }
        Integer h = (Integer) handles.get(obj);
        if (h == null) return false;
        out.writeByte(TC_REFERENCE);
        out.writeInt(h.intValue());
        return true;
    }

    private void writeString(String s) throws IOException {
        byte[] utf = utf(s);
        assign(s);
        if (utf.length <= 65535) {
            out.writeByte(TC_STRING);
            out.writeShort(utf.length);
        } else {
            out.writeByte(TC_LONGSTRING);
            out.writeLong(utf.length);
        }
        out.write(utf);
    }

    private void writeClassDesc(ObjectStreamClass desc) throws IOException {
        if (desc == null) {
            out.writeByte(TC_NULL);
            return;
        }
        Integer h = (Integer) handles.get(desc);
        if (h != null) {
            out.writeByte(TC_REFERENCE);
            out.writeInt(h.intValue());
            return;
        }
        out.writeByte(TC_CLASSDESC);
        assign(desc);
        writeClassDescriptor(desc);
        Class cl = desc.forClass();
        setBlockDataMode(true);
        annotateClass(cl);
        setBlockDataMode(false);
        out.writeByte(TC_ENDBLOCKDATA);
        writeClassDesc(desc.getSuperDesc());
    }

    protected void annotateClass(Class cl) throws IOException {}

    protected void writeClassDescriptor(ObjectStreamClass desc) throws IOException {
        out.writeUTF(desc.getName());
        out.writeLong(desc.getSerialVersionUID());
        out.writeByte(desc.getFlags());
        ObjectStreamField[] fields = desc.fields();
        out.writeShort(fields.length);
        for (int i = 0; i < fields.length; i++) {
            ObjectStreamField f = fields[i];
            out.writeByte(f.getTypeCode());
            out.writeUTF(f.getName());
            if (!f.isPrimitive()) writeTypeString(f.getSignature().intern());
        }
    }

    // Type strings are interned, so equal ones share one handle.
    private void writeTypeString(String s) throws IOException {
        Integer h = (Integer) handles.get(s);
        if (h != null) {
            out.writeByte(TC_REFERENCE);
            out.writeInt(h.intValue());
        } else {
            writeString(s);
        }
    }

    private void writeArray(Object array) throws IOException {
        Class cl = array.getClass();
        out.writeByte(TC_ARRAY);
        writeClassDesc(ObjectStreamClass.lookupAny(cl));
        assign(array);
        Class t = cl.getComponentType();
        if (t == Integer.TYPE) {
            int[] a = (int[]) array;
            out.writeInt(a.length);
            for (int i = 0; i < a.length; i++) out.writeInt(a[i]);
        } else if (t == Byte.TYPE) {
            byte[] a = (byte[]) array;
            out.writeInt(a.length);
            out.write(a);
        } else if (t == Long.TYPE) {
            long[] a = (long[]) array;
            out.writeInt(a.length);
            for (int i = 0; i < a.length; i++) out.writeLong(a[i]);
        } else if (t == Float.TYPE) {
            float[] a = (float[]) array;
            out.writeInt(a.length);
            byte[] b = new byte[a.length * 4];
            floatsToBytes(a, 0, b, 0, a.length);
            out.write(b);
        } else if (t == Double.TYPE) {
            double[] a = (double[]) array;
            out.writeInt(a.length);
            byte[] b = new byte[a.length * 8];
            doublesToBytes(a, 0, b, 0, a.length);
            out.write(b);
        } else if (t == Short.TYPE) {
            short[] a = (short[]) array;
            out.writeInt(a.length);
            for (int i = 0; i < a.length; i++) out.writeShort(a[i]);
        } else if (t == Character.TYPE) {
            char[] a = (char[]) array;
            out.writeInt(a.length);
            for (int i = 0; i < a.length; i++) out.writeChar(a[i]);
        } else if (t == Boolean.TYPE) {
            boolean[] a = (boolean[]) array;
            out.writeInt(a.length);
            for (int i = 0; i < a.length; i++) out.writeBoolean(a[i]);
        } else {
            Object[] a = (Object[]) array;
            out.writeInt(a.length);
            for (int i = 0; i < a.length; i++) writeObject0(a[i]);
        }
    }

    // The class data of each serialisable class, from the topmost superclass down.
    private void writeSerialData(Object obj, ObjectStreamClass desc) throws IOException {
        if (desc.getSuperDesc() != null) writeSerialData(obj, desc.getSuperDesc());
        Method m = desc.writeObjectMethod();
        if (m == null) {
            writeFields(obj, desc);
            return;
        }
        Object savedObject = currentObject;
        ObjectStreamClass savedDesc = currentDesc;
        PutFieldImpl savedPut = curPut;
        currentObject = obj;
        currentDesc = desc;
        curPut = null;
        setBlockDataMode(true);
        try {
            m.invoke(obj, new Object[] { this });
        } catch (InvocationTargetException e) {
            Throwable t = e.getTargetException();
            if (t instanceof IOException) throw (IOException) t;
            if (t instanceof RuntimeException) throw (RuntimeException) t;
            if (t instanceof Error) throw (Error) t;
            throw new IOException(t.toString());
        } catch (IllegalAccessException e) {
            throw new InternalError(e.getMessage());
        } finally {
            currentObject = savedObject;
            currentDesc = savedDesc;
            curPut = savedPut;
        }
        setBlockDataMode(false);
        out.writeByte(TC_ENDBLOCKDATA);
    }

    private void writeFields(Object obj, ObjectStreamClass desc) throws IOException {
        if (desc.primDataSize > 0) {
            byte[] data = new byte[desc.primDataSize];
            getPrimitiveFieldValues(obj, desc.primIDs, desc.primTypes, data);
            boolean was = setBlockDataMode(false);
            out.write(data);
            setBlockDataMode(was);
        }
        for (int i = 0; i < desc.numObjFields; i++) {
            Object value = getObjectFieldValue(obj, desc.objIDs[i]);
            boolean was = setBlockDataMode(false);
            writeObject0(value);
            setBlockDataMode(was);
        }
    }

    public void defaultWriteObject() throws IOException {
        if (currentObject == null) throw new NotActiveException("not in call to writeObject");
        writeFields(currentObject, currentDesc);
    }

    /** The fields of the class whose writeObject runs, set by name and written by writeFields. */
    public PutField putFields() throws IOException {
        if (currentObject == null) throw new NotActiveException("not in call to writeObject");
        if (curPut == null) curPut = new PutFieldImpl(currentDesc);
        return curPut;
    }

    public void writeFields() throws IOException {
        if (curPut == null) throw new NotActiveException("no current PutField object");
        boolean was = setBlockDataMode(false);
        out.write(curPut.primVals);
        for (int i = 0; i < curPut.objVals.length; i++) writeObject0(curPut.objVals[i]);
        setBlockDataMode(was);
    }

    public static abstract class PutField {
        public abstract void put(String name, boolean val);
        public abstract void put(String name, byte val);
        public abstract void put(String name, char val);
        public abstract void put(String name, short val);
        public abstract void put(String name, int val);
        public abstract void put(String name, long val);
        public abstract void put(String name, float val);
        public abstract void put(String name, double val);
        public abstract void put(String name, Object val);
        /** @deprecated writes nothing of its own: use writeFields */
        public abstract void write(ObjectOutput out) throws IOException;
    }

    // The values of a class's serialisable fields in the order the stream holds them.
    private class PutFieldImpl extends PutField {
        final ObjectStreamField[] fields;
        final byte[] primVals;
        final Object[] objVals;

        PutFieldImpl(ObjectStreamClass desc) {
            fields = desc.fields();
            primVals = new byte[desc.primDataSize];
            objVals = new Object[desc.numObjFields];
        }

        // The offset of the primitive field, or the index of the object field, of that name and type.
        private int at(String name, char type) {
            int prim = 0, obj = 0;
            for (int i = 0; i < fields.length; i++) {
                ObjectStreamField f = fields[i];
                boolean p = f.isPrimitive();
                if (f.getName().equals(name) && (p ? f.getTypeCode() == type : type == 'L')) return p ? prim : obj;
                if (p)
                    prim += size(f.getTypeCode());
                else
                    obj++;
            }
            throw new IllegalArgumentException("no such field " + name + " with type " + type);
        }

        private void bytes(String name, char type, long v, int n) {
            int o = at(name, type);
            for (int i = n - 1; i >= 0; i--, v >>>= 8) primVals[o + i] = (byte) v;
        }

        public void put(String name, boolean val) { bytes(name, 'Z', val ? 1 : 0, 1); }
        public void put(String name, byte val) { bytes(name, 'B', val, 1); }
        public void put(String name, char val) { bytes(name, 'C', val, 2); }
        public void put(String name, short val) { bytes(name, 'S', val, 2); }
        public void put(String name, int val) { bytes(name, 'I', val, 4); }
        public void put(String name, long val) { bytes(name, 'J', val, 8); }
        public void put(String name, float val) { bytes(name, 'F', Float.floatToIntBits(val), 4); }
        public void put(String name, double val) { bytes(name, 'D', Double.doubleToLongBits(val), 8); }
        public void put(String name, Object val) { objVals[at(name, 'L')] = val; }

        public void write(ObjectOutput to) throws IOException {
            if (to != ObjectOutputStream.this) throw new IllegalArgumentException("wrong stream");
            writeFields();
        }
    }

    static int size(char t) {
        switch (t) {
        case 'Z': case 'B': return 1;
        case 'C': case 'S': return 2;
        case 'I': case 'F': return 4;
        default: return 8;
        }
    }

    private static native void getPrimitiveFieldValues(Object obj, long[] fieldIDs, char[] typecodes, byte[] data);
    private static native Object getObjectFieldValue(Object obj, long fieldID);
    private static native void floatsToBytes(float[] src, int srcpos, byte[] dst, int dstpos, int nfloats);
    private static native void doublesToBytes(double[] src, int srcpos, byte[] dst, int dstpos, int ndoubles);
}
