package javax.microedition.m3g;

/** What a pick met: the node, distance, submesh, texture coordinates and normal. */
public class RayIntersection {
    int swerveHandle;

    static {
        Engine.initClass(RayIntersection.class, 3);
    }

    public RayIntersection() {
        swerveHandle = create();
    }

    public Node getIntersected() {
        return (Node) Engine.peer(getIntersectedImpl());
    }

    private static native int create();
    private native int getIntersectedImpl();
    public native float getDistance();
    public native int getSubmeshIndex();
    public native float getTextureS(int index);
    public native float getTextureT(int index);
    public native float getNormalX();
    public native float getNormalY();
    public native float getNormalZ();
    /** The ray's origin and direction, 6 floats. */
    public native void getRay(float[] ray);
    protected native void finalize();
}
