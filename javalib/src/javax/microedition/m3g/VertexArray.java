package javax.microedition.m3g;

/** Vertex attributes of 2 to 4 components of 8 or 16 bits. */
public class VertexArray extends Object3D {
    VertexArray(int handle) {
        super(handle);
    }

    public VertexArray(int numVertices, int numComponents, int componentSize) {
        this(create(numVertices, numComponents, componentSize));
    }

    public void set(int firstVertex, int numVertices, short[] values) {
        setShorts(firstVertex, numVertices, values);
    }

    public void set(int firstVertex, int numVertices, byte[] values) {
        setBytes(firstVertex, numVertices, values);
    }

    /** Copies numVertices vertices from firstVertex into values, from its start. */
    public void get(int firstVertex, int numVertices, short[] values) {
        getShorts(firstVertex, numVertices, values);
    }

    public void get(int firstVertex, int numVertices, byte[] values) {
        getBytes(firstVertex, numVertices, values);
    }

    private static native int create(int vertices, int components, int size);
    private native void setShorts(int first, int count, short[] values);
    private native void setBytes(int first, int count, byte[] values);
    private native void getShorts(int first, int count, short[] values);
    private native void getBytes(int first, int count, byte[] values);
}
