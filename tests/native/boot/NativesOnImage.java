import com.veltra.core.NvStore;
import com.veltra.os.RawFlash;

/**
 * Run from the application table of the booted image: the NV value of "bootcheck" (set on the
 * first start, found on the next), the platform's volume paths and the raw flash's device count.
 */
public class NativesOnImage {
    static String hex(byte[] b) {
        if (b == null) return "null";
        StringBuffer s = new StringBuffer();
        for (int i = 0; i < b.length; i++) s.append(Integer.toHexString((b[i] & 0xFF) | 0x100).substring(1));
        return s.toString();
    }

    public static void main(String[] args) {
        byte[] before = NvStore.get("bootcheck");
        System.out.println("natives: nv before " + hex(before));
        if (before == null) NvStore.set("bootcheck", new byte[] { 1, 2, 3, (byte) 0xFC, 0x7F, 0 });
        System.out.println("natives: nv now " + hex(NvStore.get("bootcheck")));
        System.out.println("natives: java.home " + System.getProperty("java.home") + " user "
                           + System.getProperty("net.veltra.user.mount") + " sys "
                           + System.getProperty("net.veltra.sys.mount") + " ext "
                           + System.getProperty("java.ext.dirs"));
        System.out.println("natives: flash devices " + RawFlash.deviceCount());
        System.out.println("natives: done");
    }
}
