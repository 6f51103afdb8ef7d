package javax.microedition.m3g;

/** A camera node with its projection. */
public class Camera extends Node {
    public static final int GENERIC = 48;
    public static final int PARALLEL = 49;
    public static final int PERSPECTIVE = 50;

    Camera(int handle) {
        super(handle);
    }

    public Camera() {
        this(create());
    }

    private static native int create();
    public native void setPerspective(float fovy, float aspectRatio, float near, float far);
    public native void setParallel(float fovy, float aspectRatio, float near, float far);
    public native void setGeneric(Transform transform);
    /** The projection's kind, and its four parameters into params when given. */
    public int getProjection(float[] params) {
        return getProjectionArray(params);
    }
    /** The projection's kind, and its matrix into transform when given. */
    public int getProjection(Transform transform) {
        return getProjectionTransform(transform);
    }
    private native int getProjectionArray(float[] params);
    private native int getProjectionTransform(Transform transform);
}
