package javax.microedition.m3g;

/** The colours a surface reflects and emits. */
public class Material extends Object3D {
    public static final int AMBIENT = 1024;
    public static final int DIFFUSE = 2048;
    public static final int EMISSIVE = 4096;
    public static final int SPECULAR = 8192;

    Material(int handle) {
        super(handle);
    }

    public Material() {
        this(create());
    }

    private static native int create();
    public native void setColor(int target, int argb);
    public native int getColor(int target);
    public native void setShininess(float shininess);
    public native float getShininess();
    public native void setVertexColorTrackingEnable(boolean enable);
    public native boolean isVertexColorTrackingEnabled();
}
