package javax.microedition.m3g;

/** Triangle strips over explicit or consecutive vertex indices. */
public class TriangleStripArray extends IndexBuffer {
    TriangleStripArray(int handle) {
        super(handle);
    }

    public TriangleStripArray(int firstIndex, int[] stripLengths) {
        super(createImplicit(firstIndex, stripLengths));
    }

    public TriangleStripArray(int[] indices, int[] stripLengths) {
        super(createExplicit(indices, stripLengths));
    }

    private static native int createImplicit(int first, int[] strips);
    private static native int createExplicit(int[] indices, int[] strips);
}
