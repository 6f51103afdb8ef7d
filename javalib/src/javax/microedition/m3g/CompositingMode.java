package javax.microedition.m3g;

/** How fragments are tested and blended into the target. */
public class CompositingMode extends Object3D {
    public static final int ALPHA = 64;
    public static final int ALPHA_ADD = 65;
    public static final int MODULATE = 66;
    public static final int MODULATE_X2 = 67;
    public static final int REPLACE = 68;

    public CompositingMode() {
        super(create());
    }

    private static native int create();
    public native void setBlending(int mode);
    public native void setAlphaThreshold(float threshold);
    public native void setDepthTestEnable(boolean enable);
}
