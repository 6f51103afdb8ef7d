import com.veltra.awt.image.JPEGImageDecoder;
import java.io.FileInputStream;
import java.io.IOException;
import java.util.zip.CRC32;

/**
 * AwtJpegCheck FILE BUFFER [STOP]: decodes FILE through JPEGImageDecoder with a read buffer of
 * BUFFER bytes (answering false from sendPixels at row STOP) and prints the header, the number of
 * rows sent, how often row 0 was sent, and the CRC-32 of the RGB bytes of the last values sent
 * for every row; or the exception raised.
 */
public final class AwtJpegCheck extends JPEGImageDecoder {
    private int width, height, calls, firstRows, stop;
    private boolean gray, progressive;
    private byte[] rgb;

    AwtJpegCheck(FileInputStream in, int stop) {
        super(in);
        this.stop = stop;
    }

    protected boolean sendHeaderInfo(int w, int h, boolean g, boolean p) {
        width = w;
        height = h;
        gray = g;
        progressive = p;
        rgb = new byte[w * h * 3];
        return true;
    }

    protected boolean sendPixels(int[] row, int y) {
        calls++;
        if (y == 0) firstRows++;
        for (int x = 0; x < width; x++) {
            int v = row[x];
            if ((v >>> 24) != 0) throw new Error("pixel with a top byte");
            rgb[3 * (y * width + x)] = (byte) (v >> 16);
            rgb[3 * (y * width + x) + 1] = (byte) (v >> 8);
            rgb[3 * (y * width + x) + 2] = (byte) v;
        }
        return y != stop;
    }

    public static void main(String[] args) throws IOException {
        FileInputStream in = new FileInputStream(args[0]);
        AwtJpegCheck c = new AwtJpegCheck(in, args.length > 2 ? Integer.parseInt(args[2]) : -1);
        try {
            c.produceImage(Integer.parseInt(args[1]));
        } catch (Exception e) {
            System.out.println("exception " + e.getClass().getName() + ": " + e.getMessage());
            return;
        }
        CRC32 crc = new CRC32();
        crc.update(c.rgb, 0, c.rgb.length);
        String h = Long.toHexString(crc.getValue());
        while (h.length() < 8) h = "0" + h;
        System.out.println("header " + c.width + " " + c.height + " gray " + c.gray
                           + " progressive " + c.progressive + " rows " + c.calls + " first "
                           + c.firstRows + " crc32 " + h);
    }
}
