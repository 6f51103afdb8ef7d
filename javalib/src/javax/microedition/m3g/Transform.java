package javax.microedition.m3g;

/** A 4×4 matrix. */
public class Transform {
    int swerveHandle;

    static {
        Engine.initClass(Transform.class, 4);
    }

    public Transform() {
        swerveHandle = create();
    }

    private static native int create();
    public native void get(float[] matrix);
    public native void set(float[] matrix);
    protected native void finalize();
}
