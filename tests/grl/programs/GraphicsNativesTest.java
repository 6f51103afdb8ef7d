import com.veltra.grl.Bitmap;
import com.veltra.grl.Region;
import com.veltra.grl.Renderer;
import com.veltra.grl.Renderer16;
import com.veltra.grl.Renderer16Texture;
import com.veltra.grl.Renderer16Xor;
import com.veltra.grl.Renderer32;
import com.veltra.grl.Renderer32RGB;
import com.veltra.grl.freetype.FreeTypeSize;
import com.veltra.hw.vid.NativeDisplay;

/** The renderer natives of the five kinds and their auxiliary natives, run from Java. */
public final class GraphicsNativesTest {
    private static final String[] KINDS = {"16", "16x", "16t", "32", "32rgb"};

    static Renderer renderer(String kind, Bitmap target) {
        if (kind.equals("16")) return new Renderer16(target);
        if (kind.equals("16x")) return new Renderer16Xor(target);
        if (kind.equals("16t")) {
            Renderer16Texture t = new Renderer16Texture(target);
            int[] texels = new int[4];
            for (int i = 0; i < 4; i++) texels[i] = 0xFF00FF00 | i;
            t.setTexture(new Bitmap(Bitmap.ARGB8888, 2, 2, 2, texels), 0, 0, 0);
            return t;
        }
        if (kind.equals("32")) return new Renderer32(target);
        return new Renderer32RGB(target);
    }

    static boolean wide(String kind) { return kind.startsWith("32"); }

    static Bitmap picture(String kind, int w, int h) {
        return Bitmap.create(wide(kind) ? Bitmap.ARGB8888 : Bitmap.RGB565, w, h);
    }

    /** The picture's elements as ints. */
    static int[] words(Bitmap b) {
        Object p = b.getPixels();
        if (p instanceof int[]) return (int[]) ((int[]) p).clone();
        short[] s = (short[]) p;
        int[] out = new int[s.length];
        for (int i = 0; i < s.length; i++) out[i] = s[i] & 0xFFFF;
        return out;
    }

    static boolean equal(int[] a, int[] b) {
        if (a.length != b.length) return false;
        for (int i = 0; i < a.length; i++)
            if (a[i] != b[i]) return false;
        return true;
    }

    static int count(int[] a, int v) {
        int n = 0;
        for (int i = 0; i < a.length; i++)
            if (a[i] == v) n++;
        return n;
    }

    static void colours() {
        Renderer16 r16 = new Renderer16(Bitmap.create(Bitmap.RGB565, 4, 4));
        r16.setColor(0x80FF0000);
        Check.eq("setColor16 stores the RGB565 pixel", NativeDisplay.objectWord(r16), 0xF800);
        Check.eq("getColor16 widens it", r16.getColor(), 0xFFFF0000);
        r16.setBackground(0x40123456);
        Check.eq("getBackground16 widens the RGB565 of the colour", r16.getBackground(),
                 0xFF103452);
        Renderer32RGB rgb = new Renderer32RGB(Bitmap.create(Bitmap.XRGB8888, 4, 4));
        rgb.setColor(0x00123456);
        Check.eq("getColorRGB sets the top byte", rgb.getColor(), 0xFF123456);
        Check.eq("the RGB kind stores the colour as given", NativeDisplay.objectWord(rgb),
                 0x00123456);
        rgb.setBackground(0x00ABCDEF);
        Check.eq("getBackgroundRGB sets the top byte", rgb.getBackground(), 0xFFABCDEF);
        Renderer32 argb = new Renderer32(Bitmap.create(Bitmap.ARGB8888, 4, 4));
        argb.setColor(0x00123456);
        Check.eq("getColorARGB answers the colour unchanged", argb.getColor(), 0x00123456);
        argb.setBackground(0x7F654321);
        Check.eq("getBackgroundARGB answers the colour unchanged", argb.getBackground(),
                 0x7F654321);
    }

    static void arithmetic() {
        // {v, angle, sin, cos} from Python's math.sin: angles outside 0..359 reduce into it, and
        // the shift rounds negative products down.
        int[][] trig = {{1000, 30, 500, 866}, {1000, 300, -867, 500}, {1000, 0, 0, 1000},
                        {1000, 390, 500, 866}, {1000, -330, 500, 866}, {1000, -60, -867, 500},
                        {1000, 720, 0, 1000}, {-1000, 90, -1000, 0}, {1000, 270, -1001, 0},
                        {1000, Integer.MIN_VALUE, -789, -617}};
        for (int i = 0; i < trig.length; i++) {
            int[] t = trig[i];
            Check.eq("sinMul(" + t[0] + ", " + t[1] + ")", Renderer.sinMul(t[0], t[1]), t[2]);
            Check.eq("cosMul(" + t[0] + ", " + t[1] + ")", Renderer.cosMul(t[0], t[1]), t[3]);
        }
        Check.eq("rotX(5, 3, 7)", Renderer.rotX(5, 3, 7), 7);
        Check.eq("rotY(5, 3, 7)", Renderer.rotY(5, 3, 7), -3);
        Check.eq("rotStepX(5, 3, 7)", Renderer.rotStepX(5, 3, 7), -7);
        Check.eq("rotStepY(5, 3, 7)", Renderer.rotStepY(5, 3, 7), 3);
        Check.eq("rotOffset(5, 3, 7, 10)", Renderer.rotOffset(5, 3, 7, 10), 7 - 30);
        Check.eq("rotStepOffset(5, 3, 7, 10)", Renderer.rotStepOffset(5, 3, 7, 10), -7 + 30);
        Check.eq("rotOffset(3, 3, 7, 10)", Renderer.rotOffset(3, 3, 7, 10), -3 - 70);
    }

    // A polygon from elements 2..4 of both arrays is the triangle of those points, whatever the
    // elements around them hold; a String over part of a longer one draws only its own chars.
    static void offsets(String kind) {
        int[] xs = {-500, 900, 2, 27, 12, 900, -500};
        int[] ys = {900, -500, 3, 8, 28, -500, 900};
        Bitmap a = picture(kind, 32, 32), b = picture(kind, 32, 32);
        Renderer ra = renderer(kind, a), rb = renderer(kind, b);
        ra.setColor(0xFFFFFFFF);
        rb.setColor(0xFFFFFFFF);
        ra.polygon(xs, ys, 2, 3, 0, 1, 1);
        rb.triangle(3, 4, 28, 9, 13, 29);
        int[] wa = words(a);
        Check.eq(kind + ": polygon at offset 2 is the triangle of elements 2 to 4",
                 equal(wa, words(b)), true);
        Check.eq(kind + ": the triangle was drawn", count(wa, wa[0]) < wa.length - 100, true);

        FreeTypeSize font = new FreeTypeSize();
        Bitmap c = picture(kind, 64, 16), d = picture(kind, 64, 16);
        Renderer rc = renderer(kind, c), rd = renderer(kind, d);
        rc.setColor(0xFFFFFFFF);
        rd.setColor(0xFFFFFFFF);
        String longer = "xyAB12zw";
        rc.string(font, longer.substring(2, 6), 2, 12, false, 0, false);
        rd.string(font, "AB12", 2, 12, false, 0, false);
        int[] wc = words(c);
        Check.eq(kind + ": a substring draws its own characters", equal(wc, words(d)), true);
        Check.eq(kind + ": the text was drawn", count(wc, wc[0]) < wc.length, true);
        Bitmap e = picture(kind, 64, 16);
        Renderer re = renderer(kind, e);
        re.setColor(0xFFFFFFFF);
        re.chars(font, longer.toCharArray(), 2, 4, 2, 12, false, 0, false);
        Check.eq(kind + ": chars at offset 2 draws the same", equal(words(e), wc), true);
    }

    // However far the coordinates and however large the clip, nothing outside the picture's
    // rows, nor before its first element, is written.
    static void bounds(String kind) {
        int w = 8, h = 6, offset = 40, guard = 7;
        Object pixels = wide(kind) ? (Object) new int[offset + w * h + guard]
                                   : (Object) new short[offset + w * h + guard];
        Bitmap b = new Bitmap(wide(kind) ? Bitmap.ARGB8888 : Bitmap.RGB565, w, h, w, pixels);
        b.setOffset(offset);
        Renderer r = renderer(kind, b);
        r.setTarget(b);
        r.setColor(0xFFFFFFFF);
        r.setClip(Region.rect(-300, -300, 300, 300));
        Bitmap src = Bitmap.create(Bitmap.ARGB8888, 40, 40);
        int[] sp = (int[]) src.getPixels();
        for (int i = 0; i < sp.length; i++) sp[i] = 0xFFFFFFFF;
        short[] big = Region.rect(-20, -20, 60, 60);
        r.rect(-100, -100, 400, 400, 0);
        int[] filled = words(b);
        int inside = 0;
        for (int i = offset; i < offset + w * h; i++)
            if (filled[i] != 0) inside++;
        Check.eq(kind + ": every pixel of the picture drawn", inside, w * h);
        r.line(-1000, -3, 1000, 20, 0);
        r.arc(-50, -50, 200, 200, 0, 360);
        r.blitMask8(Bitmap.create(Bitmap.GRAY8, 40, 40), big, -10, -10, 0);
        r.blitS32Alpha(src, big, -10, -10, 3);
        r.scaledS32Alpha(Region.rect(-50, -50, 90, 90), src, src.getBounds());
        r.polygon(new int[] {-90, 90, 0}, new int[] {-90, -90, 90}, 0, 3, 0, 0, 0);
        int[] out = words(b);
        int outside = 0;
        for (int i = 0; i < out.length; i++)
            if ((i < offset || i >= offset + w * h) && out[i] != 0) outside++;
        Check.eq(kind + ": nothing written outside the picture", outside, 0);
        // A picture claiming more rows than its array holds is drawn as far as the array goes.
        Object small = wide(kind) ? (Object) new int[w * 3] : (Object) new short[w * 3];
        Bitmap tall = new Bitmap(wide(kind) ? Bitmap.ARGB8888 : Bitmap.RGB565, w, 1000, w, small);
        Renderer rt = renderer(kind, tall);
        rt.setColor(0xFFFFFFFF);
        rt.setClip(Region.rect(0, 0, w, 1000));
        rt.rect(0, 0, w, 1000, 0);
        Check.eq(kind + ": the rows the array holds are drawn", count(words(tall), 0), 0);
    }

    static void refusals(String kind) {
        Renderer r = renderer(kind, picture(kind, 8, 8));
        Throwable t = null;
        try {
            r.polygon(new int[5], new int[5], 3, 3, 0, 0, 0);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": polygon past the arrays' end", t,
                     "java.lang.ArrayIndexOutOfBoundsException", null);
        t = null;
        try {
            r.polygon(new int[5], new int[2], 0, 3, 0, 0, 0);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": polygon past the shorter array", t,
                     "java.lang.ArrayIndexOutOfBoundsException", null);
        t = null;
        try {
            r.polygon(new int[5], new int[5], -1, 2, 0, 0, 0);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": polygon at a negative offset", t,
                     "java.lang.ArrayIndexOutOfBoundsException", null);
        t = null;
        try {
            r.blitMask1(null, Region.rect(0, 0, 1, 1), 0, 0, 0);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": null image", t, "java.lang.NullPointerException", "image");
        t = null;
        try {
            r.blitMask8(Bitmap.create(Bitmap.GRAY8, 2, 2), null, 0, 0, 0);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": null region", t, "java.lang.NullPointerException", "region");
        t = null;
        try {
            r.string(null, "a", 0, 0, false, 0, false);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": null font", t, "java.lang.NullPointerException", "font");
        t = null;
        try {
            r.chars(new FreeTypeSize(), new char[3], 2, 2, 0, 0, false, 0, false);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": chars past the array's end", t,
                     "java.lang.ArrayIndexOutOfBoundsException", null);
        t = null;
        try {
            r.polygon(null, new int[3], 0, 3, 0, 0, 0);
        } catch (Throwable e) { t = e; }
        Check.raised(kind + ": null array", t, "java.lang.NullPointerException", "xs");
        if (!kind.equals("16t")) {
            t = null;
            try {
                r.blitS32Alpha(Bitmap.create(Bitmap.RGB565, 4, 4), Region.rect(0, 0, 4, 4), 0, 0, 0);
            } catch (Throwable e) { t = e; }
            Check.raised(kind + ": a 16-bit picture where 32-bit pixels are read", t,
                         "java.lang.IllegalArgumentException", "picture pixels of another size");
        }
    }

    public static void main(String[] args) {
        colours();
        arithmetic();
        for (int i = 0; i < KINDS.length; i++) {
            offsets(KINDS[i]);
            bounds(KINDS[i]);
            refusals(KINDS[i]);
        }
        Check.eq("objectWord(null)", NativeDisplay.objectWord(null), 0);
        Check.done();
    }
}
