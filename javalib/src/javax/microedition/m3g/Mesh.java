package javax.microedition.m3g;

/** A node drawn from a vertex buffer, its strips and an appearance. */
public class Mesh extends Node {
    public Mesh(VertexBuffer vertices, TriangleStripArray triangles, Appearance appearance) {
        super(create(vertices, triangles, appearance));
        Engine.keep(vertices);
        Engine.keep(triangles);
        if (appearance != null) Engine.keep(appearance);
    }

    private static native int create(VertexBuffer vertices, TriangleStripArray triangles,
                                     Appearance appearance);
}
