package javax.microedition.m3g;

/** Triangle strips over explicit or consecutive vertex indices. */
public class TriangleStripArray extends Object3D {
    public TriangleStripArray(int firstIndex, int[] stripLengths) {
        super(create(null, firstIndex, stripLengths));
    }

    public TriangleStripArray(int[] indices, int[] stripLengths) {
        super(create(checked(indices), 0, stripLengths));
    }

    private static int[] checked(int[] indices) {
        if (indices == null) throw new NullPointerException();
        return indices;
    }

    private static native int create(int[] indices, int first, int[] strips);
}
