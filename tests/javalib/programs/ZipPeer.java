import java.io.*;
import java.util.zip.*;

/**
 * The zip peer test's Java side: "read HEX..." lists the entries of the archive whose bytes the
 * arguments give in hexadecimal (in pieces, as long arguments must be)
 * (name, method, size, checksum of the data read); "write N" writes an archive of N entries of
 * seeded data, deflated and stored, on standard output.
 */
public class ZipPeer {
    static byte[] data(int n, int seed) {
        byte[] b = new byte[n];
        java.util.Random r = new java.util.Random(seed);
        for (int i = 0; i < n; i++) b[i] = (byte) (i % 3 == 0 ? r.nextInt(256) : 'a' + (i * seed) % 5);
        return b;
    }

    public static void main(String[] args) throws IOException {
        if (args[0].equals("read")) {
            StringBuffer hex = new StringBuffer();
            for (int i = 1; i < args.length; i++) hex.append(args[i]);
            byte[] archive = new byte[hex.length() / 2];
            for (int i = 0; i < archive.length; i++) archive[i] = (byte) Integer.parseInt(hex.substring(2 * i, 2 * i + 2), 16);
            ZipInputStream in = new ZipInputStream(new ByteArrayInputStream(archive));
            for (ZipEntry e; (e = in.getNextEntry()) != null;) {
                CRC32 crc = new CRC32();
                long n = 0;
                byte[] b = new byte[1000];
                for (int k; (k = in.read(b, 0, b.length)) != -1; n += k) crc.update(b, 0, k);
                System.out.println(e.getName() + "|" + e.getMethod() + "|" + n + "|" + crc.getValue() + "|" + e.getSize() + "|" + e.getCrc());
            }
            return;
        }
        int count = Integer.parseInt(args[1]);
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        ZipOutputStream out = new ZipOutputStream(bytes);
        out.setComment("written by ZipPeer");
        for (int i = 0; i < count; i++) {
            byte[] d = data(i * 997 % 40000, i + 1);
            ZipEntry e = new ZipEntry(i == 1 ? "\u00fcber/\u00e9t\u00e9 " + i : "entry" + i + ".bin");
            if (i % 3 == 2) {
                CRC32 crc = new CRC32();
                crc.update(d);
                e.setMethod(ZipEntry.STORED);
                e.setSize(d.length);
                e.setCrc(crc.getValue());
            }
            e.setComment(i % 2 == 0 ? "comment " + i : null);
            out.setLevel(i % 10);
            out.putNextEntry(e);
            out.write(d);
        }
        out.close();
        System.out.write(bytes.toByteArray());
        System.out.flush();
    }
}
