package java.awt.image;

/**
 * An image with its pixels in memory, one int per pixel in the default RGB form
 * (0xAARRGGBB): packed RGB, packed ARGB or 8-bit grey.
 */
public class BufferedImage implements RenderedImage {
    public static final int TYPE_CUSTOM = 0;
    public static final int TYPE_INT_RGB = 1;
    public static final int TYPE_INT_ARGB = 2;
    public static final int TYPE_BYTE_GRAY = 10;

    private final int width, height, type;
    private final int[] pixels;

    public BufferedImage(int width, int height, int imageType) {
        if (width <= 0 || height <= 0) throw new IllegalArgumentException("Width (" + width + ") and height (" + height + ") cannot be <= 0");
        if (imageType != TYPE_INT_RGB && imageType != TYPE_INT_ARGB && imageType != TYPE_BYTE_GRAY)
            throw new IllegalArgumentException("Unknown image type " + imageType);
        this.width = width;
        this.height = height;
        this.type = imageType;
        this.pixels = new int[width * height];
        if (imageType != TYPE_INT_ARGB) java.util.Arrays.fill(pixels, 0xFF000000);
    }

    public int getWidth() {
        return width;
    }

    public int getHeight() {
        return height;
    }

    public int getType() {
        return type;
    }

    private int index(int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height) throw new ArrayIndexOutOfBoundsException("Coordinate out of bounds!");
        return y * width + x;
    }

    /** The pixel in the default RGB form. */
    public int getRGB(int x, int y) {
        return pixels[index(x, y)];
    }

    /** Stores the pixel given in the default RGB form: grey images keep its luminance. */
    public void setRGB(int x, int y, int rgb) {
        int i = index(x, y);
        if (type == TYPE_INT_RGB) {
            pixels[i] = rgb | 0xFF000000;
        } else if (type == TYPE_BYTE_GRAY) {
            int r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
            int v = (r * 77 + g * 150 + b * 29 + 128) >> 8;
            pixels[i] = 0xFF000000 | v << 16 | v << 8 | v;
        } else {
            pixels[i] = rgb;
        }
    }

    public int[] getRGB(int startX, int startY, int w, int h, int[] rgbArray, int offset, int scansize) {
        if (rgbArray == null) rgbArray = new int[offset + h * scansize];
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) rgbArray[offset + y * scansize + x] = getRGB(startX + x, startY + y);
        return rgbArray;
    }

    public void setRGB(int startX, int startY, int w, int h, int[] rgbArray, int offset, int scansize) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) setRGB(startX + x, startY + y, rgbArray[offset + y * scansize + x]);
    }
}
