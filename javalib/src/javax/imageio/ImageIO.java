package javax.imageio;

import com.sun.imageio.plugins.jpeg.JPEGImageWriter;
import java.awt.image.RenderedImage;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStream;
import java.util.ArrayList;
import java.util.Iterator;
import javax.imageio.stream.ImageOutputStream;
import javax.imageio.stream.MemoryCacheImageOutputStream;

/** The image writers by format name; the handset writes JPEG ("jpeg", "jpg"). */
public final class ImageIO {
    private ImageIO() {
    }

    private static boolean jpeg(String formatName) {
        String f = formatName.toLowerCase();
        return f.equals("jpeg") || f.equals("jpg");
    }

    public static Iterator getImageWritersByFormatName(String formatName) {
        if (formatName == null) throw new IllegalArgumentException("formatName == null!");
        ArrayList writers = new ArrayList();
        if (jpeg(formatName)) writers.add(new JPEGImageWriter());
        return writers.iterator();
    }

    public static String[] getWriterFormatNames() {
        return new String[] {"jpeg", "jpg", "JPEG", "JPG"};
    }

    /** Writes the image; false when no writer knows the format. */
    public static boolean write(RenderedImage im, String formatName, ImageOutputStream output) throws IOException {
        if (im == null) throw new IllegalArgumentException("im == null!");
        if (formatName == null) throw new IllegalArgumentException("formatName == null!");
        if (output == null) throw new IllegalArgumentException("output == null!");
        Iterator i = getImageWritersByFormatName(formatName);
        if (!i.hasNext()) return false;
        ImageWriter w = (ImageWriter) i.next();
        try {
            w.setOutput(output);
            w.write(im);
        } finally {
            w.dispose();
        }
        output.flush();
        return true;
    }

    public static boolean write(RenderedImage im, String formatName, OutputStream output) throws IOException {
        if (output == null) throw new IllegalArgumentException("output == null!");
        return write(im, formatName, new MemoryCacheImageOutputStream(output));
    }

    public static boolean write(RenderedImage im, String formatName, File output) throws IOException {
        if (output == null) throw new IllegalArgumentException("output == null!");
        FileOutputStream out = new FileOutputStream(output);
        try {
            return write(im, formatName, out);
        } finally {
            out.close();
        }
    }
}
