package javax.microedition.m3g;

/** How a submesh looks: material, textures and the modes. */
public class Appearance extends Object3D {
    public Appearance() {
        super(create());
    }

    public void setMaterial(Material material) {
        setMaterialImpl(material);
        if (material != null) Engine.keep(material);
    }

    public void setTexture(int index, Texture2D texture) {
        setTextureImpl(index, texture);
        if (texture != null) Engine.keep(texture);
    }

    public void setFog(Fog fog) {
        setFogImpl(fog);
        if (fog != null) Engine.keep(fog);
    }

    public void setCompositingMode(CompositingMode mode) {
        setCompositingModeImpl(mode);
        if (mode != null) Engine.keep(mode);
    }

    public void setPolygonMode(PolygonMode mode) {
        setPolygonModeImpl(mode);
        if (mode != null) Engine.keep(mode);
    }

    private static native int create();
    private native void setFogImpl(Fog fog);
    private native void setCompositingModeImpl(CompositingMode mode);
    private native void setPolygonModeImpl(PolygonMode mode);
    private native void setMaterialImpl(Material material);
    private native void setTextureImpl(int index, Texture2D texture);
}
