import com.veltra.grl.freetype.FreeTypeLibrary;
import com.veltra.grl.freetype.FreeTypeOutline;
import com.veltra.grl.freetype.FreeTypeRaster;

/**
 * The outline natives: where a square outline lands in the mask (and again, moved, on a second
 * render of the same outline), one-bit masks, filled and stroked ovals and round rectangles
 * against their areas, strokes of open paths, and masks that do not fit their arrays.
 */
public class OutlineNativesTest {
    static final int AA = 1, GREY = 2, MONO = 1;

    static FreeTypeOutline square(int x0, int y0, int x1, int y1) {
        int[] xy = {x0 * 64, y0 * 64, x1 * 64, y0 * 64, x1 * 64, y1 * 64, x0 * 64, y1 * 64};
        return new FreeTypeOutline(xy, new byte[] {1, 1, 1, 1}, new short[] {3}, 0);
    }

    static int full(byte[] m, int off, int pitch, int r0, int r1, int c0, int c1) {
        int wrong = 0;
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < pitch; c++) {
                int want = r >= r0 && r < r1 && c >= c0 && c < c1 ? 255 : 0;
                if ((m[off + r * pitch + c] & 255) != want) wrong++;
            }
        return wrong;
    }

    static long sum(byte[] m) {
        long s = 0;
        for (int i = 0; i < m.length; i++) s += m[i] & 255;
        return s;
    }

    static boolean near(double got, double want, double fraction) {
        return Math.abs(got - want) <= want * fraction;
    }

    public static void main(String[] args) {
        FreeTypeLibrary lib = new FreeTypeLibrary();

        // A 4 x 4 square at (0, 0) with the mask's origin at (-2, 0): columns 2..5, rows 0..3;
        // the second render transforms the rewritten points again.
        FreeTypeRaster r = new FreeTypeRaster(lib, -2, 0);
        FreeTypeOutline sq = square(0, 0, 4, 4);
        byte[] m = new byte[3 + 64 + 5];
        for (int i = 0; i < m.length; i++) m[i] = 7;
        for (int i = 3; i < 67; i++) m[i] = 0;
        r.render(sq, m, 3, 8, 8, 256, GREY, AA);
        Check.eq("square's pixels", full(m, 3, 8, 0, 4, 2, 6), 0);
        boolean untouched = true;
        for (int i = 0; i < 3; i++) untouched &= m[i] == 7;
        for (int i = 67; i < m.length; i++) untouched &= m[i] == 7;
        Check.eq("bytes around the mask untouched", untouched, true);
        Check.eq("points rewritten", sq.getPoints()[0] + " " + sq.getPoints()[1], "128 512");
        for (int i = 3; i < 67; i++) m[i] = 0;
        r.render(sq, m, 3, 8, 8, 256, GREY, AA);
        Check.eq("second render moved", full(m, 3, 8, 4, 8, 4, 8), 0);

        // One bit a pixel: a pitch of one byte holds eight pixels.
        byte[] bits = new byte[8];
        new FreeTypeRaster(lib, 0, 0).render(square(0, 0, 4, 4), bits, 0, 1, 8, 2, MONO, 0);
        StringBuffer hex = new StringBuffer();
        for (int i = 0; i < 8; i++) hex.append(Integer.toHexString(bits[i] & 255)).append(' ');
        Check.eq("one-bit square", hex.toString(), "f0 f0 f0 f0 0 0 0 0 ");

        FreeTypeRaster at0 = new FreeTypeRaster(lib, 0, 0);
        byte[] oval = new byte[16 * 16];
        at0.fill(0f, 0f, 16f, 16f, oval, 0, 16, 16, 256, GREY, AA);
        Check.eq("oval area", near(sum(oval) / 255.0, Math.PI * 64, 0.02), true);
        byte[] big = new byte[64 * 64];
        at0.fill(0f, 0f, 64f, 64f, big, 0, 64, 64, 256, GREY, AA);
        Check.eq("large oval area", near(sum(big) / 255.0, Math.PI * 32 * 32, 0.005), true);
        Check.eq("oval centre and corner", (oval[8 * 16 + 8] & 255) + " " + (oval[0] & 255), "255 0");
        // Mirrored pixels agree within the 1/64 pixel the truncated control points differ by.
        int asym = 0;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++)
                if (Math.abs((oval[y * 16 + x] & 255) - (oval[y * 16 + 15 - x] & 255)) > 4
                        || Math.abs((oval[y * 16 + x] & 255) - (oval[x * 16 + y] & 255)) > 4)
                    asym++;
        Check.eq("oval symmetric", asym, 0);

        byte[] rect = new byte[16 * 16];
        at0.fill(2f, 3f, 10f, 6f, 0f, 0f, rect, 0, 16, 16, 256, GREY, AA);
        Check.eq("round rectangle without arcs", sum(rect), 60L * 255);
        byte[] clamped = new byte[16 * 16];
        at0.fill(0f, 0f, 16f, 16f, 40f, 40f, clamped, 0, 16, 16, 256, GREY, AA);
        Check.eq("arcs clamped to the box give the oval", near(sum(clamped), sum(oval), 0.005), true);
        byte[] rounded = new byte[16 * 16];
        at0.fill(0f, 0f, 16f, 16f, 8f, 8f, rounded, 0, 16, 16, 256, GREY, AA);
        Check.eq("round rectangle area", near(sum(rounded) / 255.0, 256 - 4 * (16 - Math.PI * 4), 0.01), true);

        byte[] ring = new byte[16 * 16];
        at0.stroke(2f, 2f, 12f, 12f, ring, 0, 16, 16, 256, GREY, AA, 2f, 0, 0, 4f);
        Check.eq("stroked oval area", near(sum(ring) / 255.0, 2 * Math.PI * 6 * 2, 0.03), true);
        Check.eq("stroked oval's centre empty", ring[8 * 16 + 8] & 255, 0);
        byte[] frame = new byte[16 * 16];
        at0.stroke(2f, 2f, 12f, 12f, 0f, 0f, frame, 0, 16, 16, 256, GREY, AA, 2f, 0, 0, 4f);
        Check.eq("stroked rectangle: a 2-pixel frame", frame[1 * 16 + 8] & 255, 255);

        // An open path stroked with butt caps: a 12 x 2 bar; the Java points stay as they were.
        int[] xy = {2 * 64, 8 * 64, 14 * 64, 8 * 64};
        FreeTypeOutline line = new FreeTypeOutline(xy, new byte[] {1, 1}, new short[] {1}, 0);
        byte[] bar = new byte[16 * 16];
        at0.stroke(line, bar, 0, 16, 16, 256, GREY, AA, 2f, 0, 0, 4f);
        Check.eq("butt-capped bar", sum(bar), 24L * 255);
        Check.eq("bar rows", (bar[7 * 16 + 2] & 255) + " " + (bar[8 * 16 + 13] & 255) + " " + (bar[6 * 16 + 8] & 255), "255 255 0");
        Check.eq("stroked outline's points unchanged", xy[0] + " " + xy[1], "128 512");

        // Masks that do not fit their arrays, and outline counts beyond the outline's arrays.
        int[][] bad = {{-1, 8, 8}, {0, 8, 9}, {1, 8, 8}, {0, 0, 8}, {0, -8, 1}, {0, 8, -1}, {0, 0x10000, 0x10000}};
        for (int i = 0; i < bad.length; i++) {
            String what = "mask " + bad[i][0] + " " + bad[i][1] + " " + bad[i][2];
            try {
                at0.render(square(0, 0, 4, 4), new byte[64], bad[i][0], bad[i][1], bad[i][2], 256, GREY, AA);
                Check.fail(what);
            } catch (ArrayIndexOutOfBoundsException e) {
                Check.eq(what, true, true);
            }
        }
        FreeTypeOutline wrong = square(0, 0, 4, 4);
        wrong.setCounts(1, 5);
        try {
            at0.render(wrong, new byte[64], 0, 8, 8, 256, GREY, AA);
            Check.fail("points beyond the outline's arrays");
        } catch (ArrayIndexOutOfBoundsException e) {
            Check.eq("points beyond the outline's arrays", true, true);
        }
        try {
            at0.fill(0f, 0f, 4f, 4f, null, 0, 8, 8, 256, GREY, AA);
            Check.fail("null mask");
        } catch (NullPointerException e) {
            Check.eq("null mask", true, true);
        }
        Check.done();
    }
}
