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
        Engine.keep(positions);
    }

    /** The positions array; scaleBias (4 floats) receives the scale and then the bias. */
    public VertexArray getPositions(float[] scaleBias) {
        return (VertexArray) Engine.peer(getPositionsImpl(scaleBias));
    }

    public void setTexCoords(int index, VertexArray texCoords, float scale, float[] bias) {
        setTexCoordsImpl(index, texCoords, scale, bias);
        Engine.keep(texCoords);
    }

    public void setNormals(VertexArray normals) {
        setNormalsImpl(normals);
        Engine.keep(normals);
    }

    public void setColors(VertexArray colors) {
        setColorsImpl(colors);
        Engine.keep(colors);
    }

    public VertexArray getColors() {
        return (VertexArray) Engine.peer(getColorsImpl());
    }

    public VertexArray getNormals() {
        return (VertexArray) Engine.peer(getNormalsImpl());
    }

    /** The texture coordinates of a unit; scaleBias receives the scale and then the bias. */
    public VertexArray getTexCoords(int index, float[] scaleBias) {
        return (VertexArray) Engine.peer(getTexCoordsImpl(index, scaleBias));
    }

    public native int getVertexCount();
    public native int getDefaultColor();
    private native void setColorsImpl(VertexArray colors);
    private native int getColorsImpl();
    private native int getNormalsImpl();
    private native int getTexCoordsImpl(int index, float[] scaleBias);
    private static native int create();
    private native void setPositionsImpl(VertexArray positions, float scale, float[] bias);
    private native int getPositionsImpl(float[] scaleBias);
    private native void setTexCoordsImpl(int index, VertexArray texCoords, float scale,
                                         float[] bias);
    private native void setNormalsImpl(VertexArray normals);
    public native void setDefaultColor(int argb);
}
