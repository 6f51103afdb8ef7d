import java.io.File;
import java.io.FileInputStream;
import java.io.FileOutputStream;

/**
 * Run from the application table of the booted image: the RAM volume across a restart. The
 * first boot, finding no file, writes 20000 bytes of a known pattern to the RAM volume and
 * restarts the handset; the boot after it reads the file back and compares. Lines are
 * "ramkeep: WHAT VALUE".
 */
public class RamKeep {
    static final String PATH = "/ramfs/kept.txt";
    static final String TOKEN = "kept across the restart 0123456789";

    public static void main(String[] args) throws Exception {
        File f = new File(PATH);
        if (!f.exists()) {
            FileOutputStream out = new FileOutputStream(f);
            byte[] b = new byte[20000]; // more than a few pages
            byte[] t = TOKEN.getBytes();
            for (int i = 0; i < b.length; i++) b[i] = t[i % t.length];
            out.write(b);
            out.close();
            System.out.println("ramkeep: wrote " + f.length());
            com.veltra.os.System.reboot();
            return;
        }
        FileInputStream in = new FileInputStream(f);
        byte[] b = new byte[(int) f.length()];
        int n = 0;
        while (n < b.length) {
            int r = in.read(b, n, b.length - n);
            if (r < 0) break;
            n += r;
        }
        in.close();
        byte[] t = TOKEN.getBytes();
        boolean same = n == 20000;
        for (int i = 0; same && i < n; i++) same = b[i] == t[i % t.length];
        System.out.println("ramkeep: read " + n + " " + (same ? "same" : "different"));
    }
}
