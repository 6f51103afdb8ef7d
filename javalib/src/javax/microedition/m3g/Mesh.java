package javax.microedition.m3g;

/** A node drawn from a vertex buffer and its submeshes: strips with an appearance each. */
public class Mesh extends Node {
    Mesh(int handle) {
        super(handle);
    }

    public Mesh(VertexBuffer vertices, IndexBuffer submesh, Appearance appearance) {
        this(create(vertices, strips(submesh), appearance));
        keepParts(vertices, new IndexBuffer[] {submesh}, new Appearance[] {appearance});
    }

    public Mesh(VertexBuffer vertices, IndexBuffer[] submeshes, Appearance[] appearances) {
        this(createMulti(vertices, Engine.handles(submeshes), Engine.handles(appearances)));
        keepParts(vertices, submeshes, appearances);
    }

    static TriangleStripArray strips(IndexBuffer b) {
        if (b != null && !(b instanceof TriangleStripArray)) throw new IllegalArgumentException();
        return (TriangleStripArray) b;
    }

    final void keepParts(VertexBuffer vertices, IndexBuffer[] submeshes,
                         Appearance[] appearances) {
        Engine.keep(vertices);
        Engine.keepAll(submeshes);
        Engine.keepAll(appearances);
    }

    public void setAppearance(int index, Appearance appearance) {
        setAppearanceImpl(index, appearance);
        Engine.keep(appearance);
    }

    public Appearance getAppearance(int index) {
        return (Appearance) Engine.peer(getAppearanceImpl(index));
    }

    public IndexBuffer getIndexBuffer(int index) {
        return (IndexBuffer) Engine.peer(getIndexBufferImpl(index));
    }

    public VertexBuffer getVertexBuffer() {
        return (VertexBuffer) Engine.peer(getVertexBufferImpl());
    }

    public native int getSubmeshCount();
    private static native int create(VertexBuffer vertices, TriangleStripArray triangles,
                                     Appearance appearance);
    private static native int createMulti(VertexBuffer vertices, int[] submeshes,
                                          int[] appearances);
    private native void setAppearanceImpl(int index, Appearance appearance);
    private native int getAppearanceImpl(int index);
    private native int getIndexBufferImpl(int index);
    private native int getVertexBufferImpl();
}
