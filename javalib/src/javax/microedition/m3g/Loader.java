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

    /** The objects of the file that no other object refers to. */
    public static Object3D[] load(byte[] data, int offset) throws IOException {
        if (data == null) throw new NullPointerException();
        Loader l = new Loader();
        if (offset >= 0 && offset <= data.length) l.op3(data.length - offset);
        l.feedBytes(data, offset, data.length - offset);
        return l.roots();
    }

    /**
     * The root objects of the file with the name: "file:" and a path on the file system, or a
     * resource of the class path ("/" and a path from its top).
     */
    public static Object3D[] load(String name) throws IOException {
        if (name == null) throw new NullPointerException();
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
        return l.roots();
    }

    private Object3D[] roots() throws IOException {
        int roots = op1(true);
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
    protected native void finalize();
}
