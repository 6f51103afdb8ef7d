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

    private static native int create();
    private native void setMaterialImpl(Material material);
    private native void setTextureImpl(int index, Texture2D texture);
}
