package javax.microedition.m3g;

/** The vertex indices of a submesh. */
public abstract class IndexBuffer extends Object3D {
    IndexBuffer(int handle) {
        super(handle);
    }
}
