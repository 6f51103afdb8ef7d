package javax.microedition.m3g;

/** How a submesh looks: layer, material, textures and the modes. */
public class Appearance extends Object3D {
    Appearance(int handle) {
        super(handle);
    }

    public Appearance() {
        this(create());
    }

    public void setMaterial(Material material) {
        setMaterialImpl(material);
        Engine.keep(material);
    }

    public Material getMaterial() {
        return (Material) Engine.peer(getMaterialImpl());
    }

    public void setTexture(int index, Texture2D texture) {
        setTextureImpl(index, texture);
        Engine.keep(texture);
    }

    public Texture2D getTexture(int index) {
        return (Texture2D) Engine.peer(getTextureImpl(index));
    }

    public void setFog(Fog fog) {
        setFogImpl(fog);
        Engine.keep(fog);
    }

    public Fog getFog() {
        return (Fog) Engine.peer(getFogImpl());
    }

    public void setCompositingMode(CompositingMode mode) {
        setCompositingModeImpl(mode);
        Engine.keep(mode);
    }

    public CompositingMode getCompositingMode() {
        return (CompositingMode) Engine.peer(getCompositingModeImpl());
    }

    public void setPolygonMode(PolygonMode mode) {
        setPolygonModeImpl(mode);
        Engine.keep(mode);
    }

    public PolygonMode getPolygonMode() {
        return (PolygonMode) Engine.peer(getPolygonModeImpl());
    }

    public native void setLayer(int layer);
    public native int getLayer();
    private static native int create();
    private native void setFogImpl(Fog fog);
    private native int getFogImpl();
    private native void setCompositingModeImpl(CompositingMode mode);
    private native int getCompositingModeImpl();
    private native void setPolygonModeImpl(PolygonMode mode);
    private native int getPolygonModeImpl();
    private native void setMaterialImpl(Material material);
    private native int getMaterialImpl();
    private native void setTextureImpl(int index, Texture2D texture);
    private native int getTextureImpl(int index);
}
