package javax.microedition.m3g;

/** A camera node with its projection. */
public class Camera extends Node {
    Camera(int handle) {
        super(handle);
    }

    public Camera() {
        this(create());
    }

    private static native int create();
    public native void setPerspective(float fovy, float aspectRatio, float near, float far);
}
