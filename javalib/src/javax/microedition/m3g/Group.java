package javax.microedition.m3g;

/** A node holding other nodes. */
public class Group extends Node {
    Group(int handle) {
        super(handle);
    }

    public Group() {
        this(create());
    }

    public void addChild(Node child) {
        addChildImpl(child);
        Engine.keep(child);
    }

    public Node getChild(int index) {
        return (Node) Engine.peer(getChildImpl(index));
    }

    /** The nearest pickable mesh or sprite of the scope that the ray meets, into ri. */
    public boolean pick(int scope, float ox, float oy, float oz, float dx, float dy, float dz,
                        RayIntersection ri) {
        return pickRay(scope, ox, oy, oz, dx, dy, dz, ri);
    }

    /** Picking through the point (x, y), 0..1 across the camera's view. */
    public boolean pick(int scope, float x, float y, Camera camera, RayIntersection ri) {
        return pickCamera(scope, x, y, camera, ri);
    }

    private static native int create();
    private native void addChildImpl(Node child);
    public native void removeChild(Node child);
    public native int getChildCount();
    private native int getChildImpl(int index);
    private native boolean pickRay(int scope, float ox, float oy, float oz, float dx, float dy,
                                   float dz, RayIntersection ri);
    private native boolean pickCamera(int scope, float x, float y, Camera camera,
                                      RayIntersection ri);
}
