package javax.microedition.m3g;

/** The vertex arrays of a mesh with their scales and biases. */
public class VertexBuffer extends Object3D {
    VertexBuffer(int handle) {
        super(handle);
    }

    public VertexBuffer() {
        this(create());
    }

    public void setPositions(VertexArray positions, float scale, float[] bias) {
        setPositionsImpl(positions, scale, bias);
        if (positions != null) Engine.keep(positions);
    }

    /** The positions array; scaleBias (4 floats) receives the scale and then the bias. */
    public VertexArray getPositions(float[] scaleBias) {
        return (VertexArray) Engine.peer(getPositionsImpl(scaleBias));
    }

    public void setTexCoords(int index, VertexArray texCoords, float scale, float[] bias) {
        setTexCoordsImpl(index, texCoords, scale, bias);
        if (texCoords != null) Engine.keep(texCoords);
    }

    public void setNormals(VertexArray normals) {
        setNormalsImpl(normals);
        if (normals != null) Engine.keep(normals);
    }

    private static native int create();
    private native void setPositionsImpl(VertexArray positions, float scale, float[] bias);
    private native int getPositionsImpl(float[] scaleBias);
    private native void setTexCoordsImpl(int index, VertexArray texCoords, float scale,
                                         float[] bias);
    private native void setNormalsImpl(VertexArray normals);
    public native void setDefaultColor(int argb);
}
