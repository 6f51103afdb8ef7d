package javax.microedition.m3g;

/** A mesh whose positions, normals and colours blend towards weighted morph targets. */
public class MorphingMesh extends Mesh {
    MorphingMesh(int handle) {
        super(handle);
    }

    public MorphingMesh(VertexBuffer base, VertexBuffer[] targets, IndexBuffer submesh,
                        Appearance appearance) {
        super(create(base, strips(submesh), appearance, Engine.handles(targets)));
        keepParts(base, new IndexBuffer[] {submesh}, new Appearance[] {appearance});
        Engine.keepAll(targets);
    }

    public MorphingMesh(VertexBuffer base, VertexBuffer[] targets, IndexBuffer[] submeshes,
                        Appearance[] appearances) {
        super(createMulti(base, Engine.handles(submeshes), Engine.handles(appearances),
                          Engine.handles(targets)));
        keepParts(base, submeshes, appearances);
        Engine.keepAll(targets);
    }

    public VertexBuffer getMorphTarget(int index) {
        return (VertexBuffer) Engine.peer(getMorphTargetImpl(index));
    }

    public native int getMorphTargetCount();
    public native void setWeights(float[] weights);
    public native void getWeights(float[] weights);
    private static native int create(VertexBuffer base, TriangleStripArray triangles,
                                     Appearance appearance, int[] targets);
    private static native int createMulti(VertexBuffer base, int[] submeshes, int[] appearances,
                                          int[] targets);
    private native int getMorphTargetImpl(int index);
}
