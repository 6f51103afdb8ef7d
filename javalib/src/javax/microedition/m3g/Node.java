package javax.microedition.m3g;

/** A node of the scene graph. */
public abstract class Node extends Transformable {
    public static final int NONE = 144;
    public static final int ORIGIN = 145;
    public static final int X_AXIS = 146;
    public static final int Y_AXIS = 147;
    public static final int Z_AXIS = 148;

    Node(int handle) {
        super(handle);
    }

    public Node getParent() {
        return (Node) Engine.peer(getParentImpl());
    }

    public void setAlignment(Node zRef, int zTarget, Node yRef, int yTarget) {
        setAlignmentImpl(zRef, zTarget, yRef, yTarget);
        Engine.keep(zRef);
        Engine.keep(yRef);
    }

    public native float getAlphaFactor();
    public native void setAlphaFactor(float alphaFactor);
    public native int getScope();
    public native void setScope(int scope);
    public native boolean isPickingEnabled();
    public native void setPickingEnable(boolean enable);
    public native boolean isRenderingEnabled();
    public native void setRenderingEnable(boolean enable);
    /** The matrix from this node's coordinates to the target's; false when not connected. */
    public native boolean getTransformTo(Node target, Transform transform);
    public native void align(Node reference);
    private native int getParentImpl();
    private native void setAlignmentImpl(Node zRef, int zTarget, Node yRef, int yTarget);
}
