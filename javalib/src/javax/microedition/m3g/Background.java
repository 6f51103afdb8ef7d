package javax.microedition.m3g;

/** How the target is cleared before a world is rendered. */
public class Background extends Object3D {
    public static final int BORDER = 32;
    public static final int REPEAT = 33;

    Background(int handle) {
        super(handle);
    }

    public Background() {
        this(create());
    }

    public void setImage(Image2D image) {
        setImageImpl(image);
        Engine.keep(image);
    }

    public Image2D getImage() {
        return (Image2D) Engine.peer(getImageImpl());
    }

    private static native int create();
    private native void setImageImpl(Image2D image);
    private native int getImageImpl();
    public native void setColor(int argb);
    public native int getColor();
    public native void setImageMode(int modeX, int modeY);
    public native int getImageModeX();
    public native int getImageModeY();
    public native void setColorClearEnable(boolean enable);
    public native boolean isColorClearEnabled();
    public native void setDepthClearEnable(boolean enable);
    public native boolean isDepthClearEnabled();
    public native void setCrop(int x, int y, int width, int height);
    public native int getCropX();
    public native int getCropY();
    public native int getCropWidth();
    public native int getCropHeight();
}
