package com.veltra.grl;

import com.veltra.grl.freetype.FreeTypeSize;
import java.io.FileInputStream;
import java.io.IOException;
import java.util.Hashtable;
import java.util.Vector;
import java.util.zip.CRC32;

/**
 * SceneCheck SCENE: draws a scene file of the scene tool (one operation per line) through the
 * Java renderer objects into an off-screen picture of the scene's format, and prints the CRC-32
 * of its pixel words (little-endian, row by row), to be compared with the scene tool's raw
 * output. Surfaces and half-size YUV pictures are the kernel's own calls and are refused.
 */
public final class SceneCheck {
    private Bitmap canvas;
    private String format;
    private Renderer colour, xor, texture;
    private String kind = "colour";
    private final Hashtable images = new Hashtable();
    private final FreeTypeSize font = new FreeTypeSize();
    private int line;

    public static void main(String[] args) throws IOException {
        if (args.length != 1 || args[0].equals("--help")) {
            System.out.println("usage: SceneCheck SCENE\n"
                               + "  Draws the scene through the Java renderers and prints the CRC-32 of"
                               + " its pixels.");
            return;
        }
        SceneCheck s = new SceneCheck();
        String text = read(args[0]);
        int at = 0;
        while (at < text.length()) {
            int end = text.indexOf('\n', at);
            if (end < 0) end = text.length();
            String l = text.substring(at, end);
            if (l.endsWith("\r")) l = l.substring(0, l.length() - 1);
            s.line++;
            s.run(l);
            at = end + 1;
        }
        if (s.canvas == null) s.fail("the scene has no canvas");
        System.out.println("crc32 " + hex(s.crc()) + " " + s.canvas.width + "x" + s.canvas.height
                           + " " + s.format);
    }

    private static String read(String path) throws IOException {
        FileInputStream in = new FileInputStream(path);
        StringBuffer b = new StringBuffer();
        byte[] buf = new byte[4096];
        int n;
        while ((n = in.read(buf)) > 0)
            for (int i = 0; i < n; i++) b.append((char) (buf[i] & 0xFF));
        in.close();
        return b.toString();
    }

    private static String hex(long v) {
        String h = Long.toHexString(v);
        while (h.length() < 8) h = "0" + h;
        return h;
    }

    private long crc() {
        CRC32 c = new CRC32();
        Object p = canvas.pixels;
        int n = canvas.width * canvas.height;
        boolean wide = p instanceof int[];
        byte[] bytes = new byte[n * (wide ? 4 : 2)];
        for (int i = 0; i < n; i++) {
            int v = wide ? ((int[]) p)[i] : ((short[]) p)[i];
            bytes[i * (wide ? 4 : 2)] = (byte) v;
            bytes[i * (wide ? 4 : 2) + 1] = (byte) (v >> 8);
            if (wide) {
                bytes[i * 4 + 2] = (byte) (v >> 16);
                bytes[i * 4 + 3] = (byte) (v >> 24);
            }
        }
        c.update(bytes, 0, bytes.length);
        return c.getValue();
    }

    private void fail(String what) {
        System.out.println("SceneCheck: line " + line + ": " + what);
        System.exit(1);
    }

    private int num(String t) {
        try {
            if (t.startsWith("0x") || t.startsWith("0X")) return (int) Long.parseLong(t.substring(2), 16);
            if (t.startsWith("-0x")) return -(int) Long.parseLong(t.substring(3), 16);
            return Integer.parseInt(t);
        } catch (NumberFormatException e) {
            fail("not a number: '" + t + "'");
            return 0;
        }
    }

    private static String[] words(String l) {
        Vector v = new Vector();
        int i = 0;
        while (i < l.length()) {
            while (i < l.length() && l.charAt(i) == ' ') i++;
            int j = i;
            while (j < l.length() && l.charAt(j) != ' ') j++;
            if (j > i) v.addElement(l.substring(i, j));
            i = j;
        }
        String[] out = new String[v.size()];
        v.copyInto(out);
        return out;
    }

    // The text after the first n words, leading blanks dropped.
    private static String rest(String l, int n) {
        int i = 0;
        for (int k = 0; k < n; k++) {
            while (i < l.length() && l.charAt(i) == ' ') i++;
            while (i < l.length() && l.charAt(i) != ' ') i++;
        }
        while (i < l.length() && l.charAt(i) == ' ') i++;
        return l.substring(i);
    }

    private boolean wide() { return !format.equals("565"); }

    private Renderer[] all() {
        return wide() ? new Renderer[] {colour} : new Renderer[] {colour, xor, texture};
    }

    private Renderer current() {
        if (wide()) return colour;
        return kind.equals("xor") ? xor : kind.equals("texture") ? texture : colour;
    }

    private void canvas(int w, int h, String f, int bg) {
        if (w <= 0 || h <= 0 || w > 1024 || h > 1024) fail("bad canvas size");
        format = f;
        if (f.equals("565")) {
            canvas = Bitmap.create(Bitmap.RGB565, w, h);
            short[] p = (short[]) canvas.pixels;
            short v = (short) ((bg >> 8 & 0xF800) | (bg >> 5 & 0x07E0) | (bg >> 3 & 0x001F));
            for (int i = 0; i < p.length; i++) p[i] = v;
            colour = new Renderer16(canvas);
            xor = new Renderer16Xor(canvas);
            Renderer16Texture t = new Renderer16Texture(canvas);
            int[] texels = new int[64];
            for (int i = 0; i < 64; i++) texels[i] = ((i / 8 + i % 8) & 2) != 0 ? 0xFFFF8000 : 0x800080FF;
            t.setTexture(new Bitmap(Bitmap.ARGB8888, 8, 8, 8, texels), 0, 0, 0);
            texture = t;
        } else if (f.equals("argb") || f.equals("rgb")) {
            canvas = Bitmap.create(f.equals("argb") ? Bitmap.ARGB8888 : Bitmap.XRGB8888, w, h);
            int[] p = (int[]) canvas.pixels;
            for (int i = 0; i < p.length; i++) p[i] = bg;
            colour = f.equals("argb") ? (Renderer) new Renderer32(canvas)
                                      : (Renderer) new Renderer32RGB(canvas);
        } else {
            fail("bad canvas format");
        }
        Renderer[] rs = all();
        for (int i = 0; i < rs.length; i++) rs[i].setColor(0xFFFFFFFF);
        // The scene tool starts with background 0, alpha 255.
        for (int i = 0; i < rs.length; i++) rs[i].bgAlpha = 255;
    }


    private Bitmap image(String k, int w, int h) {
        if (w <= 0 || h <= 0 || w > 1024 || h > 1024) fail("bad image size");
        int dw = w > 1 ? w - 1 : 1, dh = h > 1 ? h - 1 : 1;
        Bitmap b = null;
        if (k.equals("argb")) {
            b = Bitmap.create(Bitmap.ARGB8888, w, h);
            int[] p = (int[]) b.pixels;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    p[y * w + x] = (255 * x / dw) << 24 | (255 * y / dh) << 16 | 0x40 << 8
                                   | (255 - 255 * x / dw);
        } else if (k.equals("565")) {
            b = Bitmap.create(Bitmap.RGB565, w, h);
            short[] p = (short[]) b.pixels;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    p[y * w + x] = (short) ((x * 31 / dw) << 11 | (y * 63 / dh) << 5
                                            | (((x + y) & 1) != 0 ? 31 : 0));
        } else if (k.equals("mask8")) {
            b = Bitmap.create(Bitmap.GRAY8, w, h);
            byte[] p = (byte[]) b.pixels;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) p[y * w + x] = (byte) (255 * x / dw);
        } else if (k.equals("mask1")) {
            int row = (w + 7) / 8;
            b = new Bitmap(Bitmap.INDEXED1, w, h, w, new byte[row * h]);
            byte[] p = (byte[]) b.pixels;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    if ((((x / 2) + (y / 2)) & 1) != 0) p[y * row + x / 8] |= (byte) (0x80 >> (x % 8));
        } else if (k.equals("indexed8")) {
            b = Bitmap.create(Bitmap.INDEXED8, w, h);
            byte[] p = (byte[]) b.pixels;
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++) p[y * w + x] = (byte) ((x * 16 / w + y * 16 / h) & 15);
            int[] pal = new int[16];
            for (int i = 0; i < 16; i++)
                pal[i] = (i < 8 ? 0xFF000000 : 0x80000000) | (i * 16) << 16 | (255 - i * 16) << 8
                         | ((i & 1) != 0 ? 0xFF : 0);
            b.setPalette(pal);
        } else {
            fail("unknown image kind '" + k + "'");
        }
        return b;
    }

    private void blit(Bitmap im, int x, int y, int flags, short[] region) {
        Renderer r = current();
        boolean plain = !wide() && kind.equals("texture");
        switch (im.format) {
        case Bitmap.ARGB8888: (plain ? colour : r).blitS32Alpha(im, region, x, y, flags); break;
        case Bitmap.RGB565: (plain ? colour : r).blitS16Key(im, region, x, y, flags); break;
        case Bitmap.GRAY8: r.blitMask8(im, region, x, y, flags); break;
        case Bitmap.INDEXED1: r.blitBitmap1(im, region, x, y, flags); break;
        default: (plain ? colour : r).blitIndexed8(im, region, x, y, flags); break;
        }
    }

    private void scale(Bitmap im, short[] to) {
        Renderer r = colour;
        switch (im.format) {
        case Bitmap.ARGB8888: r.scaledS32Alpha(to, im, im.bounds); break;
        case Bitmap.RGB565: r.scaledS16Key(to, im, im.bounds); break;
        case Bitmap.GRAY8: r.scaledMask8(to, im, im.bounds); break;
        case Bitmap.INDEXED1: r.scaledBitmap1(to, im, im.bounds); break;
        default: r.scaledIndexed8(to, im, im.bounds); break;
        }
    }

    // Colour bars: Y rises left to right, U and V change by quarters of the height.
    private void yuv(int x, int y, int w, int h, int flags) {
        if (wide()) fail("yuv needs a 565 canvas");
        if (w <= 0 || h <= 0 || w > 1024 || h > 1024) fail("bad yuv size");
        int scan = (w + 3) & ~3;
        byte[] Y = new byte[scan * h];
        int cscan = scan / 2, crows = h / 2 + 1;
        byte[] U = new byte[cscan * crows], V = new byte[cscan * crows];
        for (int j = 0; j < h; j++)
            for (int i = 0; i < w; i++) Y[j * scan + i] = (byte) (16 + 219 * i / (w > 1 ? w - 1 : 1));
        int[] us = {128, 90, 54, 240}, vs = {128, 240, 34, 110};
        for (int j = 0; j < crows; j++)
            for (int i = 0; i < cscan; i++) {
                int band = j * 2 * 4 / h;
                if (band > 3) band = 3;
                U[j * cscan + i] = (byte) us[band];
                V[j * cscan + i] = (byte) vs[band];
            }
        colour.yuv(new Bitmap(Bitmap.YUV420, w, h, scan, Y), new Bitmap(Bitmap.YUV420, w, h, scan, U),
                   new Bitmap(Bitmap.YUV420, w, h, scan, V), Region.rect(0, 0, w, h), x, y, flags);
    }

    private void run(String l) {
        String[] a = words(l);
        if (a.length == 0 || a[0].startsWith("#")) return;
        String op = a[0];
        if (op.equals("canvas")) {
            need(a, 4);
            canvas(num(a[1]), num(a[2]), a[3], a.length > 4 ? num(a[4]) : 0xFF000000);
            return;
        }
        if (canvas == null) fail("the first operation must be canvas");
        Renderer[] rs = all();
        Renderer r = current();
        if (op.equals("clip")) {
            if ((a.length - 1) % 4 != 0) fail("clip takes rectangles of four numbers");
            int[] boxes = new int[a.length - 1];
            for (int i = 1; i < a.length; i++) boxes[i - 1] = num(a[i]);
            short[] region = boxes.length == 0 ? Region.rect(0, 0, 0, 0) : Region.union(boxes);
            for (int i = 0; i < rs.length; i++) rs[i].setClip(region);
        } else if (op.equals("colour") || op.equals("bgcolour")) {
            need(a, 2);
            for (int i = 0; i < rs.length; i++) {
                if (op.equals("colour")) rs[i].setColor(num(a[1]));
                else rs[i].setBackground(num(a[1]));
            }
        } else if (op.equals("mode")) {
            need(a, 2);
            int m = a[1].equals("clear") ? Renderer.CLEAR : a[1].equals("raw") ? Renderer.RAW_PALETTE : 0;
            for (int i = 0; i < rs.length; i++) rs[i].setMode(m);
        } else if (op.equals("kind")) {
            need(a, 2);
            kind = a[1];
            if (kind.equals("xor")) ((Renderer16Xor) xor).setXorColor(a.length > 2 ? num(a[2]) : 0);
            else if (!kind.equals("colour") && !kind.equals("texture")) fail("unknown kind");
        } else if (op.equals("fill")) {
            need(a, 5);
            r.rect(num(a[1]), num(a[2]), num(a[3]), num(a[4]), a.length > 5 ? num(a[5]) : 0);
        } else if (op.equals("line")) {
            need(a, 5);
            r.line(num(a[1]), num(a[2]), num(a[3]), num(a[4]), a.length > 5 ? num(a[5]) : 0);
        } else if (op.equals("polygon")) {
            int n = a.length - 1;
            int[] xs = new int[n], ys = new int[n];
            for (int i = 0; i < n; i++) {
                int c = a[i + 1].indexOf(',');
                if (c < 0) fail("polygon points are X,Y");
                xs[i] = num(a[i + 1].substring(0, c));
                ys[i] = num(a[i + 1].substring(c + 1));
            }
            r.polygon(xs, ys, 0, n, 0, 0, 0);
        } else if (op.equals("triangle")) {
            need(a, 7);
            r.triangle(num(a[1]), num(a[2]), num(a[3]), num(a[4]), num(a[5]), num(a[6]));
        } else if (op.equals("arc")) {
            need(a, 7);
            r.arc(num(a[1]), num(a[2]), num(a[3]), num(a[4]), num(a[5]), num(a[6]));
        } else if (op.equals("ellipse")) {
            need(a, 7);
            r.ellipseArc(num(a[1]), num(a[2]), num(a[3]), num(a[4]), num(a[5]), num(a[6]),
                         a.length > 7 ? num(a[7]) : 0);
        } else if (op.equals("text")) {
            need(a, 6);
            r.string(font, rest(l, 6), num(a[1]), num(a[2]), a[4].equals("aa"), num(a[3]),
                     a[5].equals("underline"));
        } else if (op.equals("image")) {
            need(a, 5);
            images.put(a[1], image(a[2], num(a[3]), num(a[4])));
        } else if (op.equals("key")) {
            need(a, 3);
            Bitmap im = (Bitmap) images.get(a[1]);
            if (im == null) fail("no image " + a[1]);
            im.setKey(num(a[2]));
        } else if (op.equals("blit") || op.equals("scale")) {
            need(a, op.equals("blit") ? 5 : 6);
            Bitmap im = (Bitmap) images.get(a[1]);
            if (im == null) fail("no image " + a[1]);
            if (op.equals("scale")) {
                scale(im, Region.rect(num(a[2]), num(a[3]), num(a[4]), num(a[5])));
            } else {
                short[] region = a.length == 9
                                     ? Region.rect(num(a[5]), num(a[6]), num(a[7]), num(a[8]))
                                     : im.bounds;
                blit(im, num(a[2]), num(a[3]), num(a[4]), region);
            }
        } else if (op.equals("yuv")) {
            need(a, 6);
            if (a.length > 6 && a[6].equals("half")) fail("half-size YUV is the kernel's own call");
            yuv(num(a[1]), num(a[2]), num(a[3]), num(a[4]), num(a[5]));
        } else if (op.equals("surface") || op.startsWith("s.")) {
            fail("surfaces are the kernel's own calls");
        } else {
            fail("unknown operation " + op);
        }
    }

    private void need(String[] a, int n) {
        if (a.length < n) fail(a[0] + " needs " + (n - 1) + " arguments");
    }
}
