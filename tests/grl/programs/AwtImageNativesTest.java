import com.veltra.awt.NativeFont;
import com.veltra.awt.image.ImageOps;
import com.veltra.awt.image.ImageRepresentation;
import com.veltra.grl.Bitmap;
import java.awt.image.IndexColorModel;
import sun.awt.image.ByteComponentRaster;
import sun.awt.image.IntegerComponentRaster;

/** The AWT pixel stores, font natives and image operations, run from Java. */
public final class AwtImageNativesTest {
    static int[] ramp(int n, int base) {
        int[] lut = new int[n];
        for (int i = 0; i < n; i++) lut[i] = base + i * 0x010203;
        return lut;
    }

    static void icmPixels() {
        ImageRepresentation ir = new ImageRepresentation();
        int[] lut = ramp(256, 0xFF000000);
        byte[] pix = {(byte) 0xFF, 0, (byte) 0x80, 1, 2, 3, 4, 5};
        int[] data = new int[5 * 4];
        IntegerComponentRaster raster = new IntegerComponentRaster(5, 4, 5, 1, 1, data);
        // Two rows of two from a source of scansize 4, stored at (1, 1) of a raster whose data
        // start at element 1: element 1 + x + 5 y.
        ir.setICMpixels(1, 1, 2, 2, lut, pix, 0, 4, raster);
        Check.eq("byte 0xFF maps through lut[255]", data[7], lut[255]);
        Check.eq("second pixel of the first row", data[8], lut[0]);
        Check.eq("first pixel of the second row", data[12], lut[2]);
        Check.eq("second pixel of the second row", data[13], lut[3]);
        Check.eq("nothing else written", data[0] | data[1] | data[5] | data[19], 0);
        String[][] nulls = {{"lut", "Null IndexColorModel LUT"}, {"pix", "Null data array"},
                            {"raster", "Null tile data array"}};
        for (int i = 0; i < nulls.length; i++) {
            Throwable t = null;
            try {
                ir.setICMpixels(0, 0, 1, 1, i == 0 ? null : lut, i == 1 ? null : pix, 0, 1,
                                i == 2 ? null : raster);
            } catch (Throwable e) { t = e; }
            Check.raised("setICMpixels with a null " + nulls[i][0], t,
                         "java.lang.NullPointerException", nulls[i][1]);
        }
        Throwable t = null;
        try {
            ir.setICMpixels(4, 3, 2, 1, lut, pix, 0, 1, raster);
        } catch (Throwable e) { t = e; }
        Check.raised("setICMpixels past the raster", t,
                     "java.lang.ArrayIndexOutOfBoundsException", "area outside the pixel arrays");
        Check.eq("nothing stored by the refused call", data[19], 0);
    }

    static void bytePixels() {
        ImageRepresentation ir = new ImageRepresentation();
        byte[] pix = new byte[24];
        for (int i = 0; i < pix.length; i++) pix[i] = (byte) (i * 7 + 1);
        // Tightly packed full width (one block copy) against the same area row by row.
        byte[] whole = new byte[24], rows = new byte[24];
        ir.setBytePixels(0, 0, 6, 4, pix, 0, 6, new ByteComponentRaster(6, 4, 6, 1, 0, whole), 0);
        for (int y = 0; y < 4; y++)
            ir.setBytePixels(0, y, 6, 1, pix, y * 6, 6,
                             new ByteComponentRaster(6, 4, 6, 1, 0, rows), 0);
        boolean same = true;
        for (int i = 0; i < 24; i++) same &= whole[i] == pix[i] && rows[i] == pix[i];
        Check.eq("a block copy and row copies give the pixels", same, true);
        // A pixel stride of 3 with channel offset 2.
        byte[] inter = new byte[3 * 4 * 2];
        ir.setBytePixels(1, 0, 2, 2, pix, 0, 6, new ByteComponentRaster(4, 2, 12, 3, 0, inter), 2);
        Check.eq("stride 3 first pixel", inter[2 + 3], pix[0]);
        Check.eq("stride 3 second pixel", inter[2 + 6], pix[1]);
        Check.eq("stride 3 second row", inter[2 + 12 + 3], pix[6]);
        Check.eq("other channels untouched", inter[3] | inter[4] | inter[7], 0);
        Throwable t = null;
        try {
            ir.setBytePixels(0, 0, 1, 1, null, 0, 1, new ByteComponentRaster(1, 1, 1, 1, 0, whole), 0);
        } catch (Throwable e) { t = e; }
        Check.raised("setBytePixels with null pixels", t, "java.lang.NullPointerException",
                     "null data");
        t = null;
        try {
            ir.setBytePixels(0, 0, 6, 5, pix, 0, 6, new ByteComponentRaster(6, 4, 6, 1, 0, whole), 0);
        } catch (Throwable e) { t = e; }
        Check.raised("setBytePixels of more rows than either array", t,
                     "java.lang.ArrayIndexOutOfBoundsException", "area outside the pixel arrays");
    }

    static void diffIcm() {
        // A new opaque colour beyond a 16-entry map becomes entry 16.
        ImageRepresentation ir = new ImageRepresentation();
        ir.setMergedMap(16, -1);
        int[] lut = new int[256];
        int[] first = ramp(16, 0xFF000000);
        System.arraycopy(first, 0, lut, 0, 16);
        int[] second = ramp(17, 0xFF000000);
        second[3] = first[9];        // moved: found at 9
        second[16] = 0xFF77AA55;     // new
        IndexColorModel model = new IndexColorModel(8, 17, second, 0, true, -1);
        byte[] pix = {16, 3, 2};
        byte[] out = new byte[3];
        int r = ir.setDiffICM(0, 0, 3, 1, lut, -1, 16, model, pix, 0, 3,
                              new ByteComponentRaster(3, 1, 3, 1, 0, out), 0);
        Check.eq("setDiffICM answers 1", r, 1);
        Check.eq("the new colour is entry 16", lut[16], 0xFF77AA55);
        Check.eq("its pixels become 16", out[0], 16);
        Check.eq("a colour already in the map takes its index", out[1], 9);
        Check.eq("an equal entry keeps its index", out[2], 2);
        Check.eq("the entry count is 17", ir.getMapCount(), 17);
        Check.eq("the transparent index is unchanged", ir.getTransparentIndex(), -1);

        // A transparent entry becomes the transparent index.
        int[] withClear = ramp(4, 0xFF000000);
        withClear[2] = 0x00FFFFFF;
        int[] lut2 = new int[256];
        System.arraycopy(ramp(4, 0xFF000000), 0, lut2, 0, 4);
        ImageRepresentation ir2 = new ImageRepresentation();
        ir2.setMergedMap(4, -1);
        r = ir2.setDiffICM(0, 0, 1, 1, lut2, -1, 4,
                           new IndexColorModel(8, 4, withClear, 0, true, -1), new byte[] {2}, 0,
                           1, new ByteComponentRaster(1, 1, 1, 1, 0, new byte[1]), 0);
        Check.eq("transparent entry: answer", r, 1);
        Check.eq("transparent entry: index 2", ir2.getTransparentIndex(), 2);
        Check.eq("transparent entry: 5 entries", ir2.getMapCount(), 5);

        // A full map refuses a new colour and stores nothing.
        int[] full = ramp(256, 0xFF000000);
        int[] other = ramp(256, 0xFF000000);
        other[7] = 0xFF000001;
        byte[] kept = {42};
        r = new ImageRepresentation().setDiffICM(0, 0, 1, 1, full, -1, 256,
                new IndexColorModel(8, 256, other, 0, true, -1), new byte[] {7}, 0, 1,
                new ByteComponentRaster(1, 1, 1, 1, 0, kept), 0);
        Check.eq("256 entries and a new colour: answer 0", r, 0);
        Check.eq("256 entries and a new colour: no pixel stored", kept[0], 42);

        // A colour map array with no room left refuses instead of writing past its end.
        int[] tight = ramp(16, 0xFF000000);
        r = new ImageRepresentation().setDiffICM(0, 0, 1, 1, tight, -1, 16, model,
                new byte[] {16}, 0, 1, new ByteComponentRaster(1, 1, 1, 1, 0, new byte[1]), 0);
        Check.eq("no room in the map array: answer 0", r, 0);
        Throwable t = null;
        try {
            new ImageRepresentation().setDiffICM(0, 0, 1, 1, null, -1, 0, model, pix, 0, 1, null, 0);
        } catch (Throwable e) { t = e; }
        Check.raised("setDiffICM with a null map", t, "java.lang.NullPointerException",
                     "Null IndexColorModel LUT");
    }

    static void fonts() {
        NativeFont f = new NativeFont("Sans", NativeFont.PLAIN, 12);
        f.setStyle(NativeFont.BOLD);
        Check.eq("setStyle stores the style", f.getStyle(), NativeFont.BOLD);
        Check.eq("setStyle rebuilds the font", f.getKey(), "Sans-1-12");
        f.setSize(20);
        Check.eq("setSize rebuilds the font", f.getKey(), "Sans-1-20");
        f.setPointSize(9.5f);
        Check.eq("setPointSize stores the point size", f.getSize2D() == 9.5f, true);
        f.setAttributes(NativeFont.ITALIC, 0, 15.6f);
        Check.eq("setAttributes stores all three and rebuilds", f.getKey(), "Sans-2-16");
        Check.eq("one build for the constructor and each call", f.getBuilds(), 5);
    }

    static void imageOps() {
        Bitmap src = Bitmap.create(Bitmap.RGB565, 4, 4);
        short[] sp = (short[]) src.getPixels();
        for (int i = 0; i < sp.length; i++) sp[i] = (short) 0xFFFF;
        Bitmap dst = Bitmap.create(Bitmap.RGB565, 4, 4);
        int one = 1 << 16;
        Check.eq("convolve16 with the identity kernel", ImageOps.convolve16(src, dst, 1, 1,
                 new int[] {one}, 0), 1);
        Check.eq("convolve16 copied the pixel", ((short[]) dst.getPixels())[5] & 0xFFFF, 0xFFFF);
        Check.eq("a kernel shorter than its size", ImageOps.convolve16(src, dst, 3, 3,
                 new int[8], 0), 0);
        Check.eq("a 32-bit operation into a 16-bit picture",
                 ImageOps.convolve32(src, dst, 1, 1, new int[] {one}, 0), 0);
        Bitmap d32 = Bitmap.create(Bitmap.XRGB8888, 4, 4);
        Check.eq("transform32 identity", ImageOps.transform32(src, d32, 256, 0, 0, 0, 256, 0,
                 0, 0, 4, 4), 1);
        Check.eq("transform32 wrote white", ((int[]) d32.getPixels())[6] & 0xFFFFFF, 0xFFFFFF);
        byte[] inv = new byte[256];
        for (int i = 0; i < 256; i++) inv[i] = (byte) (255 - i);
        Check.eq("lookup32 through one table", ImageOps.lookup32(src, d32,
                 new byte[][] {inv}, 0), 1);
        Check.eq("lookup32 inverted white", ((int[]) d32.getPixels())[6] & 0xFFFFFF, 0);
        Check.eq("16-bit tables where 8-bit ones are read",
                 ImageOps.lookup32b(src, d32, new byte[][] {inv}, 0), 0);
        Check.eq("two tables", ImageOps.lookup32(src, d32, new byte[][] {inv, inv}, 0), 0);
    }

    public static void main(String[] args) {
        icmPixels();
        bytePixels();
        diffIcm();
        fonts();
        imageOps();
        Check.done();
    }
}
