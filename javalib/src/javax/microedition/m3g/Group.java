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

    private static native int create();
    private native void addChildImpl(Node child);
}
