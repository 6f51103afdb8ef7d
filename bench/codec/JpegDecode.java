import com.veltra.awt.image.JpegRowDecoder;
import java.io.ByteArrayInputStream;
import java.io.FileInputStream;
import java.io.IOException;

/** JpegDecode FILE RUNS: decodes the picture 1 + RUNS times through the decoder natives from
 * memory in 4096-byte chunks and prints its width (the caller times runs of different counts). */
public final class JpegDecode {
    public static void main(String[] args) throws IOException {
        FileInputStream in = new FileInputStream(args[0]);
        byte[] data = new byte[in.available()];
        int n = 0, got;
        while (n < data.length && (got = in.read(data, n, data.length - n)) > 0) n += got;
        in.close();
        int runs = Integer.parseInt(args[1]);
        int width = 0;
        for (int i = 0; i <= runs; i++) {
            JpegRowDecoder d = new JpegRowDecoder(0, 0);
            if (!d.decode(new ByteArrayInputStream(data, 0, n), 4096, false))
                throw new Error("decode failed: " + d.getError());
            width = d.getWidth();
        }
        System.out.println(width);
    }
}
