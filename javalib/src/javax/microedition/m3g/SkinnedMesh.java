package javax.microedition.m3g;

/** A mesh with a skeleton of nodes whose transforms move its vertices. */
public class SkinnedMesh extends Mesh {
    SkinnedMesh(int handle) {
        super(handle);
    }

    public SkinnedMesh(VertexBuffer vertices, IndexBuffer submesh, Appearance appearance,
                       Group skeleton) {
        super(create(vertices, strips(submesh), appearance, skeleton));
        keepParts(vertices, new IndexBuffer[] {submesh}, new Appearance[] {appearance});
        Engine.keep(skeleton);
    }

    public SkinnedMesh(VertexBuffer vertices, IndexBuffer[] submeshes, Appearance[] appearances,
                       Group skeleton) {
        super(createMulti(vertices, Engine.handles(submeshes), Engine.handles(appearances),
                          skeleton));
        keepParts(vertices, submeshes, appearances);
        Engine.keep(skeleton);
    }

    public Group getSkeleton() {
        return (Group) Engine.peer(getSkeletonImpl());
    }

    /** A bone of the skeleton moving count vertices from first with the weight. */
    public void addTransform(Node bone, int weight, int firstVertex, int numVertices) {
        addTransformImpl(bone, weight, firstVertex, numVertices);
        Engine.keep(bone);
    }

    private static native int create(VertexBuffer vertices, TriangleStripArray triangles,
                                     Appearance appearance, Group skeleton);
    private static native int createMulti(VertexBuffer vertices, int[] submeshes,
                                          int[] appearances, Group skeleton);
    private native int getSkeletonImpl();
    private native void addTransformImpl(Node bone, int weight, int first, int count);
}
