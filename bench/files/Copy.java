import java.io.*;

/** Writes SIZE bytes to FILE through FileOutputStream, then reads them back through
 *  FileInputStream, in blocks of 8 KB; prints the check sum of what it read. */
public class Copy {
    public static void main(String[] args) throws IOException {
        String file = args[0];
        int size = Integer.parseInt(args[1]);
        byte[] block = new byte[8192];
        for (int i = 0; i < block.length; i++) block[i] = (byte) (i * 31 + (i >> 8));
        FileOutputStream out = new FileOutputStream(file);
        for (int done = 0; done < size; done += block.length)
            out.write(block, 0, Math.min(block.length, size - done));
        out.close();
        FileInputStream in = new FileInputStream(file);
        long sum = 0, total = 0;
        int n;
        while ((n = in.read(block)) > 0) {
            for (int i = 0; i < n; i++) sum += block[i] & 0xff;
            total += n;
        }
        in.close();
        System.out.println(total + " " + sum);
    }
}
