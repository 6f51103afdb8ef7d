package java.awt.image;

/** A colour model of up to 256 ARGB entries, looked up by the pixel's index. */
public class IndexColorModel extends ColorModel {
    private int[] rgb;            // 12
    private int map_size;         // 13
    private int transparent_index = -1;

    /** size entries of cmap from start, ARGB with alpha, else opaque RGB; trans: -1 none. */
    public IndexColorModel(int bits, int size, int[] cmap, int start, boolean alpha, int trans) {
        super(bits);
        if (size < 1 || size > 256) throw new IllegalArgumentException("map size " + size);
        rgb = new int[256];
        map_size = size;
        for (int i = 0; i < size; i++)
            rgb[i] = alpha ? cmap[start + i] : (cmap[start + i] | 0xFF000000);
        hasAlpha = alpha;
        if (trans >= 0 && trans < size) {
            transparent_index = trans;
            rgb[trans] &= 0x00FFFFFF;
            hasAlpha = true;
        }
    }

    public IndexColorModel(int bits, int size, byte[] r, byte[] g, byte[] b) {
        super(bits);
        if (size < 1 || size > 256) throw new IllegalArgumentException("map size " + size);
        rgb = new int[256];
        map_size = size;
        for (int i = 0; i < size; i++)
            rgb[i] = 0xFF000000 | (r[i] & 0xFF) << 16 | (g[i] & 0xFF) << 8 | (b[i] & 0xFF);
    }

    public final int getMapSize() { return map_size; }
    public final int getTransparentPixel() { return transparent_index; }
    public final int getRGB(int pixel) { return rgb[pixel & 0xFF]; }

    public final void getRGBs(int[] out) {
        System.arraycopy(rgb, 0, out, 0, map_size);
    }
}
