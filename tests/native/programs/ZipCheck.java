import java.io.ByteArrayInputStream;
import java.io.ByteArrayOutputStream;
import java.io.IOException;
import java.util.zip.Adler32;
import java.util.zip.CRC32;
import java.util.zip.DataFormatException;
import java.util.zip.Deflater;
import java.util.zip.DeflaterOutputStream;
import java.util.zip.GZIPInputStream;
import java.util.zip.GZIPOutputStream;
import java.util.zip.Inflater;
import java.util.zip.InflaterInputStream;

/**
 * Compression through java.util.zip for zip_peer_test.py, which checks every answer against
 * Python's zlib. Commands (hex for bytes; the sample data is Hex.sample(SIZE, SEED)):
 *   deflate LEVEL STRATEGY NOWRAP SIZE SEED [DICT]   the sample deflated, output in 100-byte pieces
 *   inflate NOWRAP HEX [DICT]                         the input inflated in pieces of 7 bytes
 *   gzip SIZE SEED / gunzip HEX                       GZIPOutputStream / GZIPInputStream
 *   stream SIZE SEED                                  DeflaterOutputStream, then read back
 *   sums HEX                                          CRC32 and Adler32, whole and byte by byte
 *   states                                            the stream states beside zlib's rules
 */
public class ZipCheck {
    public static void main(String[] args) throws Exception {
        String c = args[0];
        if (c.equals("deflate")) deflate(args);
        else if (c.equals("inflate")) inflate(args);
        else if (c.equals("gzip")) gzip(args);
        else if (c.equals("gunzip")) gunzip(args);
        else if (c.equals("stream")) stream(args);
        else if (c.equals("sums")) sums(args);
        else if (c.equals("states")) states();
        else throw new IllegalArgumentException(c);
    }

    static void deflate(String[] a) {
        Deflater d = new Deflater(Integer.parseInt(a[1]), a[3].equals("1"));
        d.setStrategy(Integer.parseInt(a[2]));
        if (a.length > 6) d.setDictionary(Hex.parse(a[6]));
        byte[] data = Hex.sample(Integer.parseInt(a[4]), Integer.parseInt(a[5]));
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] piece = new byte[100];
        // The input in three parts, the last with finish.
        int third = data.length / 3;
        int[] cuts = { 0, third, 2 * third, data.length };
        for (int i = 0; i < 3; i++) {
            d.setInput(data, cuts[i], cuts[i + 1] - cuts[i]);
            if (i == 2) d.finish();
            while (i == 2 ? !d.finished() : !d.needsInput()) {
                int n = d.deflate(piece, 0, piece.length);
                out.write(piece, 0, n);
            }
        }
        System.out.println("out " + Hex.text(out.toByteArray()));
        System.out.println("adler " + Integer.toHexString(d.getAdler()));
        System.out.println("totals " + d.getTotalIn() + " " + d.getTotalOut());
        d.end();
    }

    static void inflate(String[] a) {
        Inflater inf = new Inflater(a[1].equals("1"));
        byte[] in = Hex.parse(a[2]);
        byte[] dict = a.length > 3 ? Hex.parse(a[3]) : null;
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] piece = new byte[33];
        int at = 0;
        try {
            while (!inf.finished()) {
                if (inf.needsInput()) {
                    if (at == in.length) {
                        System.out.println("truncated");
                        break;
                    }
                    int n = Math.min(7, in.length - at);
                    inf.setInput(in, at, n);
                    at += n;
                }
                int n = inf.inflate(piece);
                out.write(piece, 0, n);
                if (n == 0 && inf.needsDictionary()) {
                    System.out.println("needs dictionary " + Integer.toHexString(inf.getAdler())
                                       + " remaining " + inf.getRemaining());
                    if (dict == null) break;
                    inf.setDictionary(dict);
                    dict = null;
                }
            }
            System.out.println("out " + Hex.text(out.toByteArray()));
            System.out.println("finished " + inf.finished() + " remaining " + (inf.getRemaining() + in.length - at));
            System.out.println("totals " + inf.getTotalIn() + " " + inf.getTotalOut());
        } catch (DataFormatException e) {
            System.out.println("DataFormatException " + e.getMessage());
        } catch (IllegalArgumentException e) {
            System.out.println("IllegalArgumentException " + e.getMessage());
        }
        inf.end();
    }

    static void gzip(String[] a) throws IOException {
        byte[] data = Hex.sample(Integer.parseInt(a[1]), Integer.parseInt(a[2]));
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        GZIPOutputStream z = new GZIPOutputStream(out);
        z.write(data, 0, data.length / 2);
        z.write(data, data.length / 2, data.length - data.length / 2);
        z.close();
        System.out.println("out " + Hex.text(out.toByteArray()));
    }

    static void gunzip(String[] a) throws IOException {
        GZIPInputStream z = new GZIPInputStream(new ByteArrayInputStream(Hex.parse(a[1])));
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        byte[] piece = new byte[50];
        int n;
        try {
            while ((n = z.read(piece, 0, piece.length)) != -1) out.write(piece, 0, n);
            System.out.println("out " + Hex.text(out.toByteArray()));
        } catch (IOException e) {
            System.out.println("IOException " + e.getMessage());
        }
    }

    static void stream(String[] a) throws IOException {
        byte[] data = Hex.sample(Integer.parseInt(a[1]), Integer.parseInt(a[2]));
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        DeflaterOutputStream z = new DeflaterOutputStream(out);
        for (int i = 0; i < data.length; i += 1000) z.write(data, i, Math.min(1000, data.length - i));
        z.close();
        byte[] packed = out.toByteArray();
        InflaterInputStream back = new InflaterInputStream(new ByteArrayInputStream(packed));
        ByteArrayOutputStream again = new ByteArrayOutputStream();
        int b;
        while ((b = back.read()) != -1) again.write(b);
        System.out.println("out " + Hex.text(packed));
        System.out.println("same " + java.util.Arrays.equals(data, again.toByteArray()));
    }

    static void sums(String[] a) {
        byte[] data = Hex.parse(a[1]);
        CRC32 crc = new CRC32();
        Adler32 adler = new Adler32();
        crc.update(data);
        adler.update(data, 0, data.length);
        CRC32 crc1 = new CRC32();
        Adler32 adler1 = new Adler32();
        for (int i = 0; i < data.length; i++) {
            crc1.update(data[i] | 0x100);
            adler1.update(data[i] | 0x300);
        }
        System.out.println("crc " + Long.toHexString(crc.getValue()) + " " + Long.toHexString(crc1.getValue()));
        System.out.println("adler " + Long.toHexString(adler.getValue()) + " " + Long.toHexString(adler1.getValue()));
    }

    // The states of the stream's rules that need no peer.
    static void states() throws Exception {
        try {
            new Deflater(10);
            System.out.println("level 10 accepted");
        } catch (IllegalArgumentException e) {
            System.out.println("level 10 IllegalArgumentException");
        }
        Deflater d = new Deflater();
        d.setInput(new byte[] { 1, 2, 3 });
        d.finish();
        byte[] big = new byte[64];
        int n = d.deflate(big);
        System.out.println("finish " + d.finished() + " " + n + " " + d.getTotalOut());
        d.end();
        d.end();
        try {
            d.deflate(big);
            System.out.println("deflate after end accepted");
        } catch (NullPointerException e) {
            System.out.println("deflate after end NullPointerException");
        }
        byte[] packed = new byte[n];
        System.arraycopy(big, 0, packed, 0, n);
        Inflater inf = new Inflater();
        inf.setInput(packed);
        // No room for output: once the header is read zlib makes no progress, and the input
        // stays as it was.
        inf.inflate(big, 0, 0);
        int before = inf.getRemaining();
        int none = inf.inflate(big, 0, 0);
        System.out.println("no room " + none + " " + (inf.getRemaining() == before && before > 0 ? "same" : "moved"));
        inf.reset();
        System.out.println("after reset " + inf.inflate(big) + " " + inf.getRemaining() + " " + inf.needsInput());
        inf.setInput(packed);
        System.out.println("again " + inf.inflate(big) + " " + inf.finished());
        inf.end();
        inf.end();
        String[] names = { "getAdler", "getTotalIn", "getTotalOut", "reset", "inflate" };
        for (int i = 0; i < names.length; i++) {
            try {
                if (i == 0) inf.getAdler();
                else if (i == 1) inf.getTotalIn();
                else if (i == 2) inf.getTotalOut();
                else if (i == 3) inf.reset();
                else inf.inflate(big);
                System.out.println(names[i] + " after end accepted");
            } catch (NullPointerException e) {
                System.out.println(names[i] + " after end NullPointerException");
            }
        }
        Inflater bounds = new Inflater();
        try {
            bounds.setInput(packed, 2, packed.length);
            System.out.println("input range accepted");
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("input range ArrayIndexOutOfBoundsException");
        }
        try {
            bounds.setDictionary(packed, -1, 2);
            System.out.println("dictionary range accepted");
        } catch (ArrayIndexOutOfBoundsException e) {
            System.out.println("dictionary range ArrayIndexOutOfBoundsException");
        }
    }
}
