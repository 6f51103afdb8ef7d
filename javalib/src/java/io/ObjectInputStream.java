package java.io;

import java.lang.reflect.InvocationTargetException;
import java.lang.reflect.Method;
import java.util.ArrayList;

/** Reads objects written in the stream protocol, version 2. */
public class ObjectInputStream extends InputStream implements ObjectInput, ObjectStreamConstants {
    private final InputStream in;
    private int peeked = -2;          // a byte read ahead, -1 for end, -2 for none
    private boolean blockMode;
    private int blockRemaining;       // bytes left in the current data block
    private boolean blockEnd;         // the block data ran into a non-block item
    private ArrayList handles = new ArrayList();
    private int depth;
    private Object currentObject;
    private ObjectStreamClass currentDesc;

    public ObjectInputStream(InputStream in) throws IOException {
        if (in == null) throw new NullPointerException();
        this.in = in;
        readStreamHeader();
        blockMode = true;
    }

    protected ObjectInputStream() throws IOException {
        in = null;
    }

    protected void readStreamHeader() throws IOException {
        int magic = rawShort(), version = rawShort();
        if ((short) magic != STREAM_MAGIC || version != STREAM_VERSION)
            throw new StreamCorruptedException("invalid stream header: " + Integer.toHexString(magic & 0xffff)
                                               + Integer.toHexString(version & 0xffff));
    }

    // ---- raw bytes of the underlying stream ----

    private int rawPeek() throws IOException {
        if (peeked == -2) peeked = in.read();
        return peeked;
    }
    private int rawRead() throws IOException {
        int b = rawPeek();
        peeked = -2;
        return b;
    }
    private int rawByte() throws IOException {
        int b = rawRead();
        if (b < 0) throw new EOFException();
        return b;
    }
    private void rawFully(byte[] b, int off, int len) throws IOException {
        while (len > 0) {
            if (peeked != -2) {
                b[off++] = (byte) rawByte();
                len--;
                continue;
            }
            int n = in.read(b, off, len);
            if (n < 0) throw new EOFException();
            off += n;
            len -= n;
        }
    }
    private int rawShort() throws IOException { return (short) (rawByte() << 8 | rawByte()); }
    private int rawInt() throws IOException { return rawByte() << 24 | rawByte() << 16 | rawByte() << 8 | rawByte(); }
    private long rawLong() throws IOException { return ((long) rawInt() << 32) | (rawInt() & 0xffffffffL); }
    private String rawUTF() throws IOException { return utf(rawShort() & 0xffff); }

    private String utf(long n) throws IOException {
        if (n > Integer.MAX_VALUE) throw new StreamCorruptedException("string too long");
        byte[] b = new byte[(int) n];
        rawFully(b, 0, b.length);
        char[] c = new char[b.length];
        int k = 0;
        for (int i = 0; i < b.length;) {
            int x = b[i++] & 0xff;
            if (x < 0x80) {
                c[k++] = (char) x;
            } else if ((x & 0xe0) == 0xc0 && i < b.length && (b[i] & 0xc0) == 0x80) {
                c[k++] = (char) ((x & 0x1f) << 6 | (b[i++] & 0x3f));
            } else if ((x & 0xf0) == 0xe0 && i + 1 < b.length && (b[i] & 0xc0) == 0x80 && (b[i + 1] & 0xc0) == 0x80) {
                c[k++] = (char) ((x & 0x0f) << 12 | (b[i] & 0x3f) << 6 | (b[i + 1] & 0x3f));
                i += 2;
            } else {
                throw new UTFDataFormatException();
            }
        }
        return new String(c, 0, k);
    }

    // ---- block data ----

    // Makes data of the current block available; false at the end of the block data.
    private boolean refill() throws IOException {
        while (blockRemaining == 0) {
            if (blockEnd) return false;
            int tc = rawPeek();
            if (tc == TC_BLOCKDATA) {
                rawRead();
                blockRemaining = rawByte();
            } else if (tc == TC_BLOCKDATALONG) {
                rawRead();
                blockRemaining = rawInt();
                if (blockRemaining < 0) throw new StreamCorruptedException("illegal block data header length");
            } else if (tc == TC_RESET) {
                rawRead();
                handles.clear();
            } else {
                blockEnd = true;
                return false;
            }
        }
        return true;
    }

    private int get() throws IOException {
        if (!blockMode) return rawRead();
        if (!refill()) return -1;
        blockRemaining--;
        return rawByte();
    }
    private int need() throws IOException {
        int b = get();
        if (b < 0) throw new EOFException();
        return b;
    }
    private boolean setBlockDataMode(boolean on) throws IOException {
        boolean was = blockMode;
        if (was && !on && blockRemaining > 0) throw new StreamCorruptedException("unread block data");
        blockMode = on;
        blockEnd = false;
        return was;
    }

    public int read() throws IOException { return get(); }
    public int read(byte[] b, int off, int len) throws IOException {
        if (b == null) throw new NullPointerException();
        if (off < 0 || len < 0 || off > b.length - len) throw new IndexOutOfBoundsException();
        if (len == 0) return 0;
        if (!blockMode) {
            int n = 0;
            while (n < len) {
                int c = rawRead();
                if (c < 0) return n == 0 ? -1 : n;
                b[off + n++] = (byte) c;
            }
            return n;
        }
        if (!refill()) return -1;
        int n = Math.min(len, blockRemaining);
        rawFully(b, off, n);
        blockRemaining -= n;
        return n;
    }
    public int available() throws IOException { return blockMode ? blockRemaining : 0; }
    public long skip(long n) throws IOException {
        long k = 0;
        while (k < n && get() >= 0) k++;
        return k;
    }
    public void close() throws IOException { in.close(); }

    public boolean readBoolean() throws IOException { return need() != 0; }
    public byte readByte() throws IOException { return (byte) need(); }
    public int readUnsignedByte() throws IOException { return need(); }
    public short readShort() throws IOException { return (short) (need() << 8 | need()); }
    public int readUnsignedShort() throws IOException { return need() << 8 | need(); }
    public char readChar() throws IOException { return (char) (need() << 8 | need()); }
    public int readInt() throws IOException { return need() << 24 | need() << 16 | need() << 8 | need(); }
    public long readLong() throws IOException { return ((long) readInt() << 32) | (readInt() & 0xffffffffL); }
    public float readFloat() throws IOException { return Float.intBitsToFloat(readInt()); }
    public double readDouble() throws IOException { return Double.longBitsToDouble(readLong()); }
    public void readFully(byte[] b) throws IOException { readFully(b, 0, b.length); }
    public void readFully(byte[] b, int off, int len) throws IOException {
        while (len > 0) {
            int n = read(b, off, len);
            if (n < 0) throw new EOFException();
            off += n;
            len -= n;
        }
    }
    public int skipBytes(int n) throws IOException { return (int) skip(n); }
    public String readLine() throws IOException {
        StringBuffer b = new StringBuffer();
        int c;
        while ((c = get()) >= 0 && c != '\n') if (c != '\r') b.append((char) c);
        return c < 0 && b.length() == 0 ? null : b.toString();
    }
    public String readUTF() throws IOException {
        int n = readUnsignedShort();
        byte[] b = new byte[n + 2];
        b[0] = (byte) (n >> 8);
        b[1] = (byte) n;
        readFully(b, 2, n);
        return new DataInputStream(new ByteArrayInputStream(b)).readUTF();
    }

    // ---- objects ----

    public final Object readObject() throws IOException, ClassNotFoundException {
        if (blockMode) {
            if (blockRemaining > 0) throw new OptionalDataException(blockRemaining);
            if (!blockEnd && refill()) throw new OptionalDataException(blockRemaining);
            if (blockEnd && rawPeek() == TC_ENDBLOCKDATA) throw new OptionalDataException(true);
        }
        boolean was = setBlockDataMode(false);
        depth++;
        boolean done = false;
        try {
            Object o = readObject0();
            done = true;
            return o;
        } finally {
            depth--;
            setBlockDataMode(was);
            if (depth == 0) runValidations(done);
        }
    }

    /** Stands in the handle table for an object read unshared: a reference to it is refused. */
    private static final Object UNSHARED = new Object();
    private boolean unsharedNext;

    /** Reads an object that the stream may not refer to again, nor be a reference itself. */
    public Object readUnshared() throws IOException, ClassNotFoundException {
        int before = handles.size();
        unsharedNext = true;
        Object o;
        try {
            o = readObject();
        } finally {
            unsharedNext = false;
        }
        for (int i = before; i < handles.size(); i++)
            if (o != null && handles.get(i) == o) {
                handles.set(i, UNSHARED);
                break;
            }
        return o;
    }

    private static Object shared(Object handleValue) throws IOException {
        if (handleValue == UNSHARED) throw new InvalidObjectException("cannot read back reference to unshared object");
        return handleValue;
    }

    private ArrayList validations;

    /**
     * Calls back obj once the whole graph of the current top-level readObject is read,
     * callbacks of higher priority first.
     */
    public synchronized void registerValidation(ObjectInputValidation obj, int priority)
            throws NotActiveException, InvalidObjectException {
        if (depth == 0) throw new NotActiveException("stream inactive");
        if (obj == null) throw new InvalidObjectException("null callback");
        if (validations == null) validations = new ArrayList();
        int at = validations.size();
        while (at > 0 && ((Object[]) validations.get(at - 1))[1] != null
               && ((Integer) ((Object[]) validations.get(at - 1))[1]).intValue() < priority) at--;
        validations.add(at, new Object[] { obj, new Integer(priority) });
    }

    private void runValidations(boolean graphRead) throws InvalidObjectException {
        ArrayList list = validations;
        validations = null;
        if (list == null || !graphRead) return;
        for (int i = 0; i < list.size(); i++) ((ObjectInputValidation) ((Object[]) list.get(i))[0]).validateObject();
    }

    private Object readObject0() throws IOException, ClassNotFoundException {
        boolean unshared = unsharedNext;
        unsharedNext = false;
        int tc = rawByte();
        while (tc == TC_RESET) {
            handles.clear();
            tc = rawByte();
        }
        switch (tc) {
        case TC_NULL:
            return null;
        case TC_REFERENCE: {
            int h = rawInt() - baseWireHandle;
            if (h < 0 || h >= handles.size()) throw new StreamCorruptedException("invalid handle value: " + Integer.toHexString(h + baseWireHandle));
            if (unshared) throw new InvalidObjectException("cannot read back reference as unshared");
            return shared(handles.get(h));
        }
        case TC_STRING:
        case TC_LONGSTRING: {
            String s = utf(tc == TC_STRING ? rawShort() & 0xffff : rawLong());
            handles.add(s);
            return s;
        }
        case TC_CLASS: {
            ObjectStreamClass desc = readClassDesc();
            if (desc == null) throw new StreamCorruptedException("class without descriptor");
            Class cl = desc.forClass();
            if (cl == null) throw new ClassNotFoundException(desc.getName());
            handles.add(cl);
            return cl;
        }
        case TC_CLASSDESC:
            peeked = tc;
            return readClassDesc();
        case TC_ARRAY:
            return readArray();
        case TC_OBJECT:
            return readOrdinaryObject();
        case TC_EXCEPTION:
            throw new StreamCorruptedException("exception written to the stream");
        default:
            throw new StreamCorruptedException("invalid type code: " + Integer.toHexString(tc));
        }
    }

    private ObjectStreamClass readClassDesc() throws IOException, ClassNotFoundException {
        int tc = rawByte();
        if (tc == TC_NULL) return null;
        if (tc == TC_REFERENCE) {
            Object o = readHandle();
            if (!(o instanceof ObjectStreamClass)) throw new StreamCorruptedException("class descriptor expected");
            return (ObjectStreamClass) o;
        }
        if (tc == TC_PROXYCLASSDESC) throw new InvalidClassException("proxy classes are not supported");
        if (tc != TC_CLASSDESC) throw new StreamCorruptedException("invalid type code: " + Integer.toHexString(tc));
        String name = rawUTF();
        long suid = rawLong();
        int handle = handles.size();
        handles.add(null);
        byte flags = (byte) rawByte();
        int n = rawShort();
        if (n < 0) throw new StreamCorruptedException("negative field count");
        ObjectStreamField[] fields = new ObjectStreamField[n];
        for (int i = 0; i < n; i++) {
            char type = (char) rawByte();
            String fname = rawUTF();
            String sig;
            if (type == 'L' || type == '[') {
                Object s = readObject0();
                if (!(s instanceof String)) throw new StreamCorruptedException("field type string expected");
                sig = (String) s;
            } else if ("ZBCSIJFD".indexOf(type) >= 0) {
                sig = String.valueOf(type);
            } else {
                throw new InvalidClassException(name, "invalid typecode: " + type);
            }
            fields[i] = new ObjectStreamField(fname, sig, null);
        }
        skipCustomData();
        ObjectStreamClass superDesc = readClassDesc();
        // A class that cannot be found matters only where an instance of it is made: a missing
        // superclass's data is read and dropped.
        Class cl = null;
        try {
            cl = resolveClass(name);
        } catch (ClassNotFoundException e) {
        }
        ObjectStreamClass desc = ObjectStreamClass.fromStream(name, suid, flags, fields, cl, superDesc);
        handles.set(handle, desc);
        return desc;
    }

    private Object readHandle() throws IOException {
        int h = rawInt() - baseWireHandle;
        if (h < 0 || h >= handles.size()) throw new StreamCorruptedException("invalid handle value");
        return shared(handles.get(h));
    }

    protected Class resolveClass(ObjectStreamClass desc) throws IOException, ClassNotFoundException {
        return resolveClass(desc.getName());
    }

    private Class resolveClass(String name) throws ClassNotFoundException {
        try {
            return Class.forName(name, false, latestUserDefinedLoader());
        } catch (LinkageError e) {
            // A name from the stream that no class answers to is a missing class, whatever the
            // loader found wrong with it.
            throw new ClassNotFoundException(name);
        }
    }

    // Skips block data and objects up to the end marker.
    private void skipCustomData() throws IOException, ClassNotFoundException {
        for (;;) {
            int tc = rawPeek();
            if (tc == TC_BLOCKDATA || tc == TC_BLOCKDATALONG) {
                rawRead();
                int n = tc == TC_BLOCKDATA ? rawByte() : rawInt();
                if (n < 0) throw new StreamCorruptedException("illegal block data header length");
                while (n-- > 0) rawByte();
            } else if (tc == TC_ENDBLOCKDATA) {
                rawRead();
                return;
            } else if (tc < 0) {
                throw new EOFException();
            } else {
                readObject0();
            }
        }
    }

    private Object readArray() throws IOException, ClassNotFoundException {
        ObjectStreamClass desc = readClassDesc();
        if (desc == null) throw new StreamCorruptedException("array without class descriptor");
        Class cl = desc.forClass();
        if (cl == null) throw new ClassNotFoundException(desc.getName());
        int n = rawInt();
        if (n < 0) throw new StreamCorruptedException("negative array length");
        Class t = cl.getComponentType();
        if (t.isPrimitive()) {
            int handle = handles.size();
            handles.add(null);
            Object array = readPrimitiveArray(cl, t, n);
            handles.set(handle, array);
            return array;
        }
        Object[] a = (Object[]) allocateNewArray(cl, n);
        handles.add(a);
        for (int i = 0; i < n; i++) {
            Object v = readObject0();
            if (v != null && !t.isInstance(v)) throw new ClassCastException();
            a[i] = v;
        }
        return a;
    }

    /**
     * The elements come off the stream before the array is made, so a length that the stream's
     * data does not back ends in EOFException rather than in an allocation of whatever size the
     * length claims.
     */
    private Object readPrimitiveArray(Class cl, Class t, int n) throws IOException {
        int size = t == Byte.TYPE || t == Boolean.TYPE ? 1
            : t == Short.TYPE || t == Character.TYPE ? 2 : t == Integer.TYPE || t == Float.TYPE ? 4 : 8;
        long total = (long) n * size;
        if (total > Integer.MAX_VALUE - 8) throw new StreamCorruptedException("array too large: " + n);
        byte[] b = new byte[(int) Math.min(total, 65536)];
        int got = 0;
        while (got < total) {
            if (got == b.length) {
                byte[] bigger = new byte[(int) Math.min(total, 2L * b.length)];
                System.arraycopy(b, 0, bigger, 0, got);
                b = bigger;
            }
            rawFully(b, got, b.length - got);
            got = b.length;
        }
        Object array = allocateNewArray(cl, n);
        if (t == Byte.TYPE) {
            System.arraycopy(b, 0, array, 0, n);
        } else if (t == Boolean.TYPE) {
            boolean[] a = (boolean[]) array;
            for (int i = 0; i < n; i++) a[i] = b[i] != 0;
        } else if (t == Float.TYPE) {
            bytesToFloats(b, 0, (float[]) array, 0, n);
        } else if (t == Double.TYPE) {
            bytesToDoubles(b, 0, (double[]) array, 0, n);
        } else if (t == Short.TYPE || t == Character.TYPE) {
            for (int i = 0, at = 0; i < n; i++, at += 2) {
                int v = (b[at] & 0xff) << 8 | (b[at + 1] & 0xff);
                if (t == Short.TYPE) ((short[]) array)[i] = (short) v;
                else ((char[]) array)[i] = (char) v;
            }
        } else if (t == Integer.TYPE) {
            int[] a = (int[]) array;
            for (int i = 0, at = 0; i < n; i++, at += 4)
                a[i] = b[at] << 24 | (b[at + 1] & 0xff) << 16 | (b[at + 2] & 0xff) << 8 | (b[at + 3] & 0xff);
        } else {
            long[] a = (long[]) array;
            for (int i = 0, at = 0; i < n; i++, at += 8) {
                long v = 0;
                for (int k = 0; k < 8; k++) v = v << 8 | (b[at + k] & 0xff);
                a[i] = v;
            }
        }
        return array;
    }

    private Object readOrdinaryObject() throws IOException, ClassNotFoundException {
        ObjectStreamClass desc = readClassDesc();
        if (desc == null) throw new StreamCorruptedException("object without class descriptor");
        Class cl = desc.forClass();
        if (cl == null) throw new ClassNotFoundException(desc.getName());
        if (!desc.isSerializable()) throw new InvalidClassException(desc.getName(), "class invalid for deserialization");
        Class init = cl;
        if (!desc.isExternalizable()) {
            while (init != null && Serializable.class.isAssignableFrom(init)) init = init.getSuperclass();
        }
        Object obj;
        try {
            obj = allocateNewObject(cl, init);
        } catch (InstantiationException e) {
            throw new InvalidClassException(desc.getName(), "no valid constructor");
        } catch (IllegalAccessException e) {
            throw new InvalidClassException(desc.getName(), "no valid constructor");
        }
        int handle = handles.size();
        handles.add(obj);
        if (desc.isExternalizable()) {
            boolean was = setBlockDataMode(true);
            ((Externalizable) obj).readExternal(this);
            skipToEnd();
            setBlockDataMode(was);
        } else {
            readSerialData(obj, desc);
        }
        // What the class's readResolve answers stands for the object, also for later references.
        Method resolve = ObjectStreamClass.lookupAny(cl).readResolveMethod();
        if (resolve != null) {
            Object rep = ObjectStreamClass.invokeReplacing(resolve, obj);
            if (rep != obj) {
                handles.set(handle, rep);
                obj = rep;
            }
        }
        return obj;
    }

    // After custom data: whatever the reader left of it, then the end marker.
    private void skipToEnd() throws IOException, ClassNotFoundException {
        while (blockRemaining > 0) {
            rawByte();
            blockRemaining--;
        }
        blockMode = false;
        blockEnd = false;
        skipCustomData();
    }

    private void readSerialData(Object obj, ObjectStreamClass desc) throws IOException, ClassNotFoundException {
        if (desc.getSuperDesc() != null) readSerialData(obj, desc.getSuperDesc());
        boolean custom = (desc.getFlags() & SC_WRITE_METHOD) != 0;
        Method m = desc.readObjectMethod();
        if (desc.forClass() == null || !desc.forClass().isInstance(obj)) {
            // A class of the stream's hierarchy that the object's class does not have.
            dropFields(desc);
            if (custom) skipCustomData();
            return;
        }
        if (m == null) {
            readFields(obj, desc);
            if (custom) skipCustomData();
            return;
        }
        Object savedObject = currentObject;
        ObjectStreamClass savedDesc = currentDesc;
        currentObject = obj;
        currentDesc = desc;
        boolean was = setBlockDataMode(true);
        try {
            m.invoke(obj, new Object[] { this });
        } catch (InvocationTargetException e) {
            Throwable t = e.getTargetException();
            if (t instanceof IOException) throw (IOException) t;
            if (t instanceof ClassNotFoundException) throw (ClassNotFoundException) t;
            if (t instanceof RuntimeException) throw (RuntimeException) t;
            if (t instanceof Error) throw (Error) t;
            throw new IOException(t.toString());
        } catch (IllegalAccessException e) {
            throw new InternalError(e.getMessage());
        } finally {
            currentObject = savedObject;
            currentDesc = savedDesc;
        }
        if (custom) skipToEnd();
        blockMode = was;
        blockEnd = false;
    }

    private void readFields(Object obj, ObjectStreamClass desc) throws IOException, ClassNotFoundException {
        boolean was = blockMode;
        blockMode = false;
        if (desc.primDataSize > 0) {
            byte[] data = new byte[desc.primDataSize];
            rawFully(data, 0, data.length);
            setPrimitiveFieldValues(obj, desc.primIDs, desc.primTypes, data);
        }
        for (int i = 0; i < desc.numObjFields; i++) {
            Object v = readObject0();
            if (desc.objIDs[i] != 0) setObjectFieldValue(obj, desc.objIDs[i], desc.objTypes[i], v);
        }
        blockMode = was;
    }

    private void dropFields(ObjectStreamClass desc) throws IOException, ClassNotFoundException {
        boolean was = blockMode;
        blockMode = false;
        for (int i = desc.primDataSize; i > 0; i--) rawByte();
        for (int i = 0; i < desc.numObjFields; i++) readObject0();
        blockMode = was;
    }

    public void defaultReadObject() throws IOException, ClassNotFoundException {
        if (currentObject == null) throw new NotActiveException("not in call to readObject");
        if (blockRemaining > 0) throw new StreamCorruptedException("unread block data");
        readFields(currentObject, currentDesc);
    }

    /** The serialisable fields of the class whose readObject runs, as the stream holds them. */
    public GetField readFields() throws IOException, ClassNotFoundException {
        if (currentObject == null) throw new NotActiveException("not in call to readObject");
        if (blockRemaining > 0) throw new StreamCorruptedException("unread block data");
        GetFieldImpl g = new GetFieldImpl(currentDesc);
        boolean was = blockMode;
        blockMode = false;
        rawFully(g.primVals, 0, g.primVals.length);
        for (int i = 0; i < g.objVals.length; i++) g.objVals[i] = readObject0();
        blockMode = was;
        return g;
    }

    public static abstract class GetField {
        public abstract ObjectStreamClass getObjectStreamClass();
        public abstract boolean defaulted(String name) throws IOException;
        public abstract boolean get(String name, boolean val) throws IOException;
        public abstract byte get(String name, byte val) throws IOException;
        public abstract char get(String name, char val) throws IOException;
        public abstract short get(String name, short val) throws IOException;
        public abstract int get(String name, int val) throws IOException;
        public abstract long get(String name, long val) throws IOException;
        public abstract float get(String name, float val) throws IOException;
        public abstract double get(String name, double val) throws IOException;
        public abstract Object get(String name, Object val) throws IOException;
    }

    // The field values of one class's data: a field the stream lacks but the local class has is
    // defaulted; one neither has is refused.
    private static class GetFieldImpl extends GetField {
        final ObjectStreamClass desc;
        final byte[] primVals;
        final Object[] objVals;

        GetFieldImpl(ObjectStreamClass desc) {
            this.desc = desc;
            primVals = new byte[desc.primDataSize];
            objVals = new Object[desc.numObjFields];
        }

        public ObjectStreamClass getObjectStreamClass() { return desc; }

        // The offset or index of the stream's field of that name and type; -1 when only the
        // local class has it.
        private int at(String name, char type) {
            ObjectStreamField[] fields = desc.fields();
            int prim = 0, obj = 0;
            for (int i = 0; i < fields.length; i++) {
                ObjectStreamField f = fields[i];
                boolean p = f.isPrimitive();
                if (f.getName().equals(name) && (p ? f.getTypeCode() == type : type == 'L')) return p ? prim : obj;
                if (p)
                    prim += ObjectOutputStream.size(f.getTypeCode());
                else
                    obj++;
            }
            Class cl = desc.forClass();
            ObjectStreamField local = cl == null ? null : ObjectStreamClass.lookupAny(cl).getField(name);
            if (local != null && (local.isPrimitive() ? local.getTypeCode() == type : type == 'L')) return -1;
            throw new IllegalArgumentException("no such field " + name + " with type " + type);
        }

        private long bytes(int o, int n) {
            long v = 0;
            for (int i = 0; i < n; i++) v = (v << 8) | (primVals[o + i] & 0xff);
            return v;
        }

        public boolean defaulted(String name) {
            ObjectStreamField f = desc.getField(name);
            if (f != null) return false;
            Class cl = desc.forClass();
            if (cl != null && ObjectStreamClass.lookupAny(cl).getField(name) != null) return true;
            throw new IllegalArgumentException("no such field " + name);
        }

        public boolean get(String name, boolean val) { int o = at(name, 'Z'); return o < 0 ? val : primVals[o] != 0; }
        public byte get(String name, byte val) { int o = at(name, 'B'); return o < 0 ? val : primVals[o]; }
        public char get(String name, char val) { int o = at(name, 'C'); return o < 0 ? val : (char) bytes(o, 2); }
        public short get(String name, short val) { int o = at(name, 'S'); return o < 0 ? val : (short) bytes(o, 2); }
        public int get(String name, int val) { int o = at(name, 'I'); return o < 0 ? val : (int) bytes(o, 4); }
        public long get(String name, long val) { int o = at(name, 'J'); return o < 0 ? val : bytes(o, 8); }
        public float get(String name, float val) {
            int o = at(name, 'F');
            return o < 0 ? val : Float.intBitsToFloat((int) bytes(o, 4));
        }
        public double get(String name, double val) {
            int o = at(name, 'D');
            return o < 0 ? val : Double.longBitsToDouble(bytes(o, 8));
        }
        public Object get(String name, Object val) { int o = at(name, 'L'); return o < 0 ? val : objVals[o]; }
    }

    private static native void setPrimitiveFieldValues(Object obj, long[] fieldIDs, char[] typecodes, byte[] data);
    private static native void setObjectFieldValue(Object obj, long fieldID, Class type, Object val);
    private static native void bytesToFloats(byte[] src, int srcpos, float[] dst, int dstpos, int nfloats);
    private static native void bytesToDoubles(byte[] src, int srcpos, double[] dst, int dstpos, int ndoubles);
    private static native Object allocateNewObject(Class aclass, Class initclass)
        throws InstantiationException, IllegalAccessException;
    private static native Object allocateNewArray(Class aclass, int length);
    private static native ClassLoader latestUserDefinedLoader();
}
