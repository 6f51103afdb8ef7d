import java.util.zip.Deflater;
import java.util.zip.Inflater;

/**
 * ZipWork COUNT: deflates 1 MB of text-like bytes and inflates it again, once to warm up, then
 * COUNT times timed; prints "deflate result BYTES ms T" with BYTES the deflated size.
 */
public class ZipWork {
    public static void main(String[] args) throws Exception {
        int count = Integer.parseInt(args[0]);
        rounds(1);
        long start = System.currentTimeMillis();
        int n = rounds(count);
        long ms = System.currentTimeMillis() - start;
        System.out.println("deflate result " + n + " ms " + ms);
    }

    static int rounds(int count) throws Exception {
        byte[] data = new byte[1 << 20];
        long x = 1;
        for (int i = 0; i < data.length; i++) {
            x = x * 6364136223846793005L + 1442695040888963407L;
            int r = (int) (x >>> 33);
            data[i] = (byte) (r % 7 == 0 ? ' ' : 'a' + r % 11);
        }
        byte[] packed = new byte[data.length + 1024];
        byte[] back = new byte[data.length];
        int n = 0;
        for (int k = 0; k < count; k++) {
            Deflater d = new Deflater();
            d.setInput(data);
            d.finish();
            n = 0;
            while (!d.finished()) n += d.deflate(packed, n, packed.length - n);
            d.end();
            Inflater inf = new Inflater();
            inf.setInput(packed, 0, n);
            int m = 0;
            while (!inf.finished()) m += inf.inflate(back, m, back.length - m);
            inf.end();
            if (m != data.length || back[m - 1] != data[m - 1]) throw new Error("round trip");
        }
        return n;
    }
}
