package javax.microedition.m3g;

/** A 4×4 matrix, row after row, acting on column vectors. */
public class Transform {
    int swerveHandle;

    static {
        Engine.initClass(Transform.class, 4);
    }

    public Transform() {
        swerveHandle = create();
    }

    public Transform(Transform other) {
        swerveHandle = createCopy(other);
    }

    public void set(Transform other) {
        setTransform(other);
    }

    /** Multiplies the vertices of the array (W 1 when w, else 0) into 4 floats each. */
    public void transform(VertexArray in, float[] out, boolean w) {
        transformArray(in, out, w);
    }

    private static native int create();
    private static native int createCopy(Transform other);
    private native void setTransform(Transform other);
    private native void transformArray(VertexArray in, float[] out, boolean w);
    public native void get(float[] matrix);
    public native void set(float[] matrix);
    public native void setIdentity();
    public native void invert();
    public native void transpose();
    public native void postMultiply(Transform other);
    public native void postRotate(float angle, float ax, float ay, float az);
    public native void postRotateQuat(float qx, float qy, float qz, float qw);
    public native void postScale(float sx, float sy, float sz);
    public native void postTranslate(float tx, float ty, float tz);
    /** Multiplies each 4-vector of the array in place. */
    public native void transform(float[] vectors);
    protected native void finalize();
}
