package javax.microedition.m3g;

/** An image applied to a surface. */
public class Texture2D extends Transformable {
    public Texture2D(Image2D image) {
        super(create(image));
        Engine.keep(image);
    }

    private static native int create(Image2D image);
}
