import com.sun.imageio.plugins.jpeg.JPEGImageWriter;
import com.sun.imageio.plugins.jpeg.JPEGMetadata;
import java.awt.image.BufferedImage;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.stream.MemoryCacheImageOutputStream;

/**
 * The image I/O JPEG writer under jrun, for jpeg_write_test.py.
 * "write W H QUALITY rgb|grey baseline|progressive [exif]": a gradient picture written through
 * the writer (ImageIO.write without exif), its bytes printed as "jpeg HEX" lines.
 * "edges": a write after dispose, an EXIF segment without make and model, a write aborted from
 * the output stream, one line each.
 */
public class JpegWriteCheck {
    static BufferedImage gradient(int w, int h, boolean grey) {
        BufferedImage im = new BufferedImage(w, h, grey ? BufferedImage.TYPE_BYTE_GRAY : BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int r = x * 255 / (w - 1), g = y * 255 / (h - 1), b = (x + y) * 255 / (w + h - 2);
                im.setRGB(x, y, r << 16 | g << 8 | b);
            }
        return im;
    }

    /** A picture of noise, which does not compress. */
    static BufferedImage noise(int w, int h) {
        BufferedImage im = new BufferedImage(w, h, BufferedImage.TYPE_INT_RGB);
        int s = 12345;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                s = s * 1103515245 + 12345;
                im.setRGB(x, y, s >>> 8);
            }
        return im;
    }

    static void hex(String tag, byte[] b) {
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) {
            int v = b[i] & 255;
            s.append(Character.forDigit(v >> 4, 16)).append(Character.forDigit(v & 15, 16));
            if (s.length() >= 120 || i == b.length - 1) {
                System.out.println(tag + " " + s);
                s.setLength(0);
            }
        }
    }

    static byte[] write(BufferedImage im, float quality, boolean progressive, JPEGMetadata exif, OutputStream sink)
        throws IOException {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        JPEGImageWriter w = new JPEGImageWriter();
        w.setOutput(new MemoryCacheImageOutputStream(sink != null ? sink : bytes));
        ImageWriteParam p = w.getDefaultWriteParam();
        p.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
        p.setCompressionQuality(quality);
        p.setProgressive(progressive);
        w.write(null, new IIOImage(im, null, exif), p);
        w.dispose();
        return bytes.toByteArray();
    }

    public static void main(String[] args) throws Exception {
        if (args[0].equals("write")) {
            int w = Integer.parseInt(args[1]), h = Integer.parseInt(args[2]);
            float q = Integer.parseInt(args[3]) / 100.0f;
            BufferedImage im = gradient(w, h, args[4].equals("grey"));
            boolean progressive = args[5].equals("progressive");
            byte[] out;
            if (args.length > 6) {
                out = write(im, q, progressive,
                            new JPEGMetadata("Veltra", "Handset V1", "2026:12:19 10:11:12", "2026:12:18 09:08:07",
                                             "2026:12:17 06:05:04"), null);
            } else if (!progressive && args[3].equals("75")) {
                ByteArrayOutputStream b = new ByteArrayOutputStream();
                System.out.println("imageio " + ImageIO.write(im, "jpeg", b) + " " + ImageIO.write(im, "gif", b));
                out = b.toByteArray();
            } else {
                out = write(im, q, progressive, null, null);
            }
            hex("jpeg", out);
            return;
        }
        // A write after dispose.
        JPEGImageWriter w = new JPEGImageWriter();
        w.dispose();
        try {
            w.setOutput(new MemoryCacheImageOutputStream(new ByteArrayOutputStream()));
            System.out.println("after dispose: no exception");
        } catch (IllegalStateException e) {
            System.out.println("after dispose: " + e.getMessage());
        }
        // An EXIF segment without make and model.
        hex("nomake", write(gradient(16, 16, false), 0.75f, false, new JPEGMetadata(null, null, "2026:01:02 03:04:05",
                                                                                    "2026:01:02 03:04:05",
                                                                                    "2026:01:02 03:04:05"), null));
        // Aborted from the output stream once 4 KiB went out.
        final ByteArrayOutputStream kept = new ByteArrayOutputStream();
        final JPEGImageWriter[] writer = new JPEGImageWriter[1];
        OutputStream aborting = new OutputStream() {
            public void write(int b) {
                kept.write(b);
            }

            public void write(byte[] b, int off, int len) {
                kept.write(b, off, len);
                writer[0].abort();
            }
        };
        writer[0] = new JPEGImageWriter();
        writer[0].setOutput(new MemoryCacheImageOutputStream(aborting));
        writer[0].write(noise(256, 256));
        byte[] k = kept.toByteArray();
        boolean eoi = k.length >= 2 && (k[k.length - 2] & 255) == 0xFF && (k[k.length - 1] & 255) == 0xD9;
        System.out.println("aborted: " + k.length + " bytes, end marker " + eoi);
        writer[0].dispose();
        // Bad arguments reach the native's checks.
        try {
            writer[0] = new JPEGImageWriter();
            writer[0].setOutput(new MemoryCacheImageOutputStream(new ByteArrayOutputStream()));
            writer[0].write(new BufferedImage(1, 1, BufferedImage.TYPE_INT_RGB));
            System.out.println("1x1: ok");
        } catch (IOException e) {
            System.out.println("1x1: " + e.getMessage());
        }
    }
}
