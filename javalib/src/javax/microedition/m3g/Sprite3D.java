package javax.microedition.m3g;

/** A node drawn as an image facing the camera. */
public class Sprite3D extends Node {
    Sprite3D(int handle) {
        super(handle);
    }

    public Sprite3D(boolean scaled, Image2D image, Appearance appearance) {
        this(create(scaled, image, appearance));
        Engine.keep(image);
        Engine.keep(appearance);
    }

    public void setImage(Image2D image) {
        setImageImpl(image);
        Engine.keep(image);
    }

    public Image2D getImage() {
        return (Image2D) Engine.peer(getImageImpl());
    }

    public void setAppearance(Appearance appearance) {
        setAppearanceImpl(appearance);
        Engine.keep(appearance);
    }

    public Appearance getAppearance() {
        return (Appearance) Engine.peer(getAppearanceImpl());
    }

    public native boolean isScaled();
    public native void setCrop(int x, int y, int width, int height);
    public native int getCropX();
    public native int getCropY();
    public native int getCropWidth();
    public native int getCropHeight();
    private static native int create(boolean scaled, Image2D image, Appearance appearance);
    private native void setImageImpl(Image2D image);
    private native int getImageImpl();
    private native void setAppearanceImpl(Appearance appearance);
    private native int getAppearanceImpl();
}
