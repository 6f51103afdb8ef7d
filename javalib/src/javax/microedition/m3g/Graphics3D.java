package javax.microedition.m3g;

/** A rendering context over a target of RGB565 pixels. */
public class Graphics3D {
    int swerveHandle;

    static {
        Engine.initClass(Graphics3D.class, 1);
    }

    public Graphics3D() {
        swerveHandle = create();
    }

    private static native int create();
    /** Checks and records a target of width × height pixels, rows stride apart, from offset. */
    public native void bindPixels(short[] pixels, int offset, int width, int height, int stride,
                                  int a, int b, int c, int d);
    public native void setViewport(int x, int y, int width, int height);
    public native void clear(Background background);
    /** Renders the world into pixels, width × height of them, rows after each other. */
    public native void renderWorld(World world, short[] pixels, int width, int height);
    protected native void finalize();
}
