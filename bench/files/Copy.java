import java.io.*;

/** Writes SIZE bytes to FILE through FileOutputStream in blocks of 8 KB, then reads them back
 *  through FileInputStream into one array, ROUNDS times (the file deleted between rounds); prints
 *  the bytes read, their check sum (counted after the clock stops) and the best round's time in
 *  milliseconds, measured inside the program around the write and the read. */
public class Copy {
    public static void main(String[] args) throws IOException {
        String file = args[0];
        int size = Integer.parseInt(args[1]);
        int rounds = args.length > 2 ? Integer.parseInt(args[2]) : 1;
        byte[] block = new byte[8192];
        for (int i = 0; i < block.length; i++) block[i] = (byte) (i * 31 + (i >> 8));
        byte[] back = new byte[size];
        long best = Long.MAX_VALUE, total = 0;
        for (int round = 0; round < rounds; round++) {
            if (round > 0) new File(file).delete();
            long start = System.currentTimeMillis();
            FileOutputStream out = new FileOutputStream(file);
            for (int done = 0; done < size; done += block.length)
                out.write(block, 0, Math.min(block.length, size - done));
            out.close();
            FileInputStream in = new FileInputStream(file);
            total = 0;
            int n;
            while (total < size && (n = in.read(back, (int) total, Math.min(8192, size - (int) total))) > 0)
                total += n;
            in.close();
            long ms = System.currentTimeMillis() - start;
            if (ms < best) best = ms;
        }
        long sum = 0;
        for (int i = 0; i < total; i++) sum += back[i] & 0xff;
        System.out.println(total + " " + sum + " " + best);
    }
}
