package javax.microedition.m3g;

/** How the target is cleared before a world is rendered. */
public class Background extends Object3D {
    Background(int handle) {
        super(handle);
    }

    public Background() {
        this(create());
    }

    private static native int create();
    public native void setColor(int argb);
}
