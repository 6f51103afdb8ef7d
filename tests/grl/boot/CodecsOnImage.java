import com.veltra.awt.NativeFont;
import com.veltra.awt.image.DecodeCheck;
import com.veltra.awt.image.ImageOps;
import com.veltra.awt.image.ImageRepresentation;
import com.veltra.awt.image.JPEGImageDecoder;
import com.veltra.grl.Bitmap;
import com.veltra.grl.Renderer32;
import com.veltra.grl.Renderer32RGB;
import com.veltra.grl.freetype.FontCheck;
import java.io.File;
import java.io.FileInputStream;
import java.util.zip.CRC32;
import sun.awt.image.IntegerComponentRaster;

/**
 * Run from the application table of the booted image: the JPEG and PNG decoder natives on the
 * pictures the test put on the card, through DecodeCheck and JPEGImageDecoder, then one call of
 * each other kind of graphics native, each line "codecs: WHAT VALUE"; then FontCheck on the
 * image's own font, between "fontcheck: start" and "fontcheck: end".
 */
public class CodecsOnImage extends JPEGImageDecoder {
    private final CRC32 crc = new CRC32();
    private int rows;

    CodecsOnImage(FileInputStream in) {
        super(in);
    }

    protected boolean sendPixels(int[] row, int y) {
        rows++;
        for (int i = 0; i < row.length; i++) {
            crc.update(row[i] >> 16);
            crc.update(row[i] >> 8);
            crc.update(row[i]);
        }
        return true;
    }

    public static void main(String[] args) throws Exception {
        // The card is mounted a little after the applications start.
        for (int i = 0; i < 300 && !new File("/sd/pic.png").exists(); i++) Thread.sleep(100);
        System.out.println("codecs: start");
        DecodeCheck.main(new String[] {"/sd/pic.jpg", "0", "0", "333"});
        DecodeCheck.main(new String[] {"/sd/pic.jpg", "25", "16", "4096"});
        DecodeCheck.main(new String[] {"/sd/pic.png", "0", "0", "100"});
        FileInputStream in = new FileInputStream("/sd/base.jpg");
        CodecsOnImage d = new CodecsOnImage(in);
        d.produceImage(512);
        in.close();
        System.out.println("codecs: awt rows " + d.rows + " crc32 " + Long.toHexString(d.crc.getValue()));
        int[] data = new int[4];
        new ImageRepresentation().setICMpixels(0, 0, 2, 2, new int[] {1, 2, 3, 4},
                                               new byte[] {3, 2, 1, 0}, 0, 2,
                                               new IntegerComponentRaster(2, 2, 2, 1, 0, data));
        System.out.println("codecs: icm " + data[0] + data[1] + data[2] + data[3]);
        NativeFont f = new NativeFont("Sans", 0, 10);
        f.setAttributes(1, 12, 12f);
        System.out.println("codecs: font " + f.getKey());
        Bitmap a = Bitmap.create(Bitmap.ARGB8888, 4, 4), b = Bitmap.create(Bitmap.XRGB8888, 4, 4);
        Renderer32 r = new Renderer32(a);
        r.setColor(0x80FF0000);
        r.rect(0, 0, 4, 4, 0);
        Renderer32RGB q = new Renderer32RGB(b);
        q.setColor(0x80FF0000);
        q.rect(0, 0, 4, 4, 0);
        System.out.println("codecs: blend " + Integer.toHexString(((int[]) a.getPixels())[5]) + " "
                           + Integer.toHexString(((int[]) b.getPixels())[5]));
        System.out.println("codecs: convolve " + ImageOps.convolve32(a, b, 1, 1, new int[] {65536}, 0));
        // The font natives on the image's own font (a path of the flash's volume 0), where there
        // is one: the booted image's flash has it, a plain jrun run has no flash.
        String font = "/jre/lib/fonts/DejaVuSans.ttf";
        if (new File("/ffs0" + font).exists()) {
            System.out.println("fontcheck: start");
            FontCheck.main(new String[] {font, "14", "Ag\u00e9"});
            System.out.println("fontcheck: end");
        }
        System.out.println("codecs: done");
    }
}
