package javax.microedition.m3g;

/** Fog by eye depth, linear or exponential. */
public class Fog extends Object3D {
    public static final int EXPONENTIAL = 80;
    public static final int LINEAR = 81;

    public Fog() {
        super(create());
    }

    private static native int create();
    public native void setMode(int mode);
    public native void setLinear(float near, float far);
    public native void setDensity(float density);
    public native void setColor(int rgb);
}
