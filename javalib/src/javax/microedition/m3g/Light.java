package javax.microedition.m3g;

/** A light node. */
public class Light extends Node {
    public static final int AMBIENT = 128;
    public static final int DIRECTIONAL = 129;
    public static final int OMNI = 130;
    public static final int SPOT = 131;

    public Light() {
        super(create());
    }

    private static native int create();
    public native void setMode(int mode);
}
