package javax.microedition.m3g;

import java.io.FileInputStream;
import java.io.IOException;
import java.io.InputStream;

/** Reads 3D scene files. */
public class Loader {
    int swerveHandle;

    static {
        Engine.initClass(Loader.class, 2);
    }

    private Loader() {
        swerveHandle = create();
    }

    /** Nested files one loading may open for its external references, in all and in depth. */
    private static final int MAX_FILES = 64;
    private static final int MAX_DEPTH = 8;

    /**
     * The objects of the file that no other object refers to. The data has no name to resolve
     * external references against, so a file with one is refused.
     */
    public static Object3D[] load(byte[] data, int offset) throws IOException {
        if (data == null) throw new NullPointerException();
        Loader l = new Loader();
        if (offset >= 0 && offset <= data.length) l.op3(data.length - offset);
        l.feedBytes(data, offset, data.length - offset);
        return l.roots(null, null);
    }

    /**
     * The root objects of the scene file or PNG picture with the name: "file:" and a path on the
     * file system, or a resource of the class path ("/" and a path from its top). An external
     * reference of the file names another file beside it (a relative name without "..", a scheme
     * or a leading "/"); that file's first root object stands for it. Any other name, a file
     * that does not load, or a chain of references that comes back to a file on it, is refused
     * with an IOException.
     */
    public static Object3D[] load(String name) throws IOException {
        if (name == null) throw new NullPointerException();
        return loadNamed(name, new String[MAX_DEPTH + 1], 0, new int[] {MAX_FILES});
    }

    private static Object3D[] loadNamed(String name, String[] chain, int depth, int[] budget)
            throws IOException {
        InputStream in;
        if (name.startsWith("file://")) in = new FileInputStream(name.substring(7));
        else if (name.startsWith("file:")) in = new FileInputStream(name.substring(5));
        else in = Loader.class.getResourceAsStream(name);
        if (in == null) throw new IOException(name);
        Loader l = new Loader();
        try {
            int announced = in.available();
            if (announced > 0) l.op3(announced);
            byte[] buffer = new byte[4096];
            int n;
            while ((n = in.read(buffer)) > 0 && !l.query1()) l.feedBytes(buffer, 0, n);
        } finally {
            in.close();
        }
        chain[depth] = name;
        String base = name.substring(0, name.lastIndexOf('/') + 1);
        return l.roots(base, new Resolver(chain, depth, budget));
    }

    /** Where external references are resolved: beside the file, within the limits. */
    private static final class Resolver {
        final String[] chain;
        final int depth;
        final int[] budget;

        Resolver(String[] chain, int depth, int[] budget) {
            this.chain = chain;
            this.depth = depth;
            this.budget = budget;
        }

        Object3D resolve(String base, String reference) {
            if (!plainRelative(reference) || depth == MAX_DEPTH || budget[0] == 0) return null;
            String name = base + reference;
            for (int i = 0; i <= depth; i++)
                if (name.equals(chain[i])) return null;
            budget[0]--;
            try {
                Object3D[] roots = loadNamed(name, chain, depth + 1, budget);
                return roots.length > 0 ? roots[0] : null;
            } catch (IOException e) {
                return null;
            }
        }
    }

    private static boolean plainRelative(String name) {
        if (name.length() == 0 || name.charAt(0) == '/' || name.indexOf(':') >= 0
                || name.indexOf('\\') >= 0)
            return false;
        int at = 0;
        while (at <= name.length()) {
            int end = name.indexOf('/', at);
            if (end < 0) end = name.length();
            String segment = name.substring(at, end);
            if (segment.length() == 0 || segment.equals("..")) return false;
            at = end + 1;
        }
        return true;
    }

    private Object3D[] roots(String base, Resolver resolver) throws IOException {
        int roots;
        while ((roots = op1(true)) < 0) {
            byte[] reference = new byte[readBytes(null)];
            readBytes(reference);
            Object3D o = resolver == null ? null
                    : resolver.resolve(base, new String(reference, "UTF-8"));
            setObject(o);
        }
        Object3D[] out = new Object3D[roots];
        for (int i = 0; i < roots; i++) out[i] = Engine.peer(op4(i));
        return out;
    }

    private static native int create();
    private native int feedBytes(byte[] data, int offset, int length);
    private native int op1(boolean last);
    /** Every object of the file, in file order, after the input has ended. */
    private native int op2();
    /** Makes room for a file of this many bytes. */
    private native void op3(int length);
    private native int op4(int index);
    /** Whether the input was refused. */
    private native boolean query1();
    /** The bytes taken so far. */
    private native int query2();
    /** The name of the awaited external reference into the array; its whole length. */
    private native int readBytes(byte[] name);
    /** The object of the awaited external reference; null refuses it. */
    private native void setObject(Object3D object);
    protected native void finalize();
}
