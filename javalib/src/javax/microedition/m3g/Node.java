package javax.microedition.m3g;

/** A node of the scene graph. */
public abstract class Node extends Transformable {
    Node(int handle) {
        super(handle);
    }
}
