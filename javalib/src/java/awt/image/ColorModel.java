package java.awt.image;

/** The colour model of a picture: how many bits a pixel has, and whether it carries alpha. */
public abstract class ColorModel {
    protected int pixel_bits;
    int[] nBits;
    int transferType;
    boolean hasAlpha;
    boolean isAlphaPremultiplied;
    int numComponents, numColorComponents, transparency;
    int reserved8, reserved9, reserved10, reserved11;

    protected ColorModel(int bits) {
        pixel_bits = bits;
    }

    public int getPixelSize() { return pixel_bits; }
    public boolean hasAlpha() { return hasAlpha; }
    public abstract int getRGB(int pixel);
}
