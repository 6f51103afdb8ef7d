package javax.microedition.m3g;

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
    public static Object3D[] load(byte[] data, int offset) throws java.io.IOException {
        Loader l = new Loader();
        l.feedBytes(data, offset, data.length - offset);
        int roots = l.op1(true);
        Object3D[] out = new Object3D[roots];
        for (int i = 0; i < roots; i++) out[i] = Engine.peer(l.op4(i));
        return out;
    }

    private static native int create();
    private native int feedBytes(byte[] data, int offset, int length);
    private native int op1(boolean last);
    private native int op4(int index);
    protected native void finalize();
}
