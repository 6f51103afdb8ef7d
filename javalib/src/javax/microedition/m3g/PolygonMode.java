package javax.microedition.m3g;

/** Culling and shading of polygons. */
public class PolygonMode extends Object3D {
    public static final int CULL_BACK = 160;
    public static final int CULL_FRONT = 161;
    public static final int CULL_NONE = 162;
    public static final int SHADE_FLAT = 164;
    public static final int SHADE_SMOOTH = 165;

    public PolygonMode() {
        super(create());
    }

    private static native int create();
    public native void setCulling(int mode);
    public native void setShading(int mode);
}
