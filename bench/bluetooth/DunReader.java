import java.io.InputStream;
import javax.comm.SerialPort;

/**
 * The reader of the dial-up bench, run from the application table of the booted image: starts
 * the serial profiles, makes the handset connectable, waits until javax.comm knows the Bluetooth
 * modem port "MODEM" and opens it. The peer sends a 4-byte big-endian count, then that many
 * bytes; the program reads them in pieces of up to 4096 bytes and prints
 * "dun-bench: read N sum S ms T" (S the sum of the bytes modulo 2^32, T the milliseconds from
 * the first byte after the count to the last). Other results are lines "dun-bench: ".
 */
public class DunReader {
    static void say(String s) {
        System.out.println("dun-bench: " + s);
    }

    public static void main(String[] args) {
        try {
            run();
        } catch (Throwable t) {
            say("failed " + t);
        }
        say("done");
    }

    static int readFully(InputStream in, byte[] b, int n) throws Exception {
        int got = 0;
        while (got < n) {
            int r = in.read(b, got, n - got);
            if (r < 0) return got;
            got += r;
        }
        return got;
    }

    static void run() throws Exception {
        SerialPort port = ModemPortOnImage.open("dun-bench: ", "dun-bench");
        say("opened");
        port.enableReceiveTimeout(30000);
        InputStream in = port.getInputStream();
        byte[] head = new byte[4];
        if (readFully(in, head, 4) != 4) throw new Exception("no count");
        int n = (head[0] & 0xFF) << 24 | (head[1] & 0xFF) << 16 | (head[2] & 0xFF) << 8
            | (head[3] & 0xFF);
        byte[] buf = new byte[4096];
        int got = in.read(buf, 0, n < buf.length ? n : buf.length);
        long start = System.currentTimeMillis();
        int sum = 0, left = n;
        while (true) {
            if (got < 0) throw new Exception("the stream ended with " + left + " bytes to come");
            for (int i = 0; i < got; i++) sum += buf[i] & 0xFF;
            left -= got;
            if (left <= 0) break;
            got = in.read(buf, 0, left < buf.length ? left : buf.length);
        }
        long ms = System.currentTimeMillis() - start;
        say("read " + n + " sum " + sum + " ms " + ms);
        port.close();
    }
}
