import com.veltra.os.OsEvents;
import com.veltra.svc.bluetooth.BCC;

/**
 * Run from the application table of the booted image: starts Bluetooth and the serial profiles,
 * makes the handset connectable and discoverable, and reports the dial-up port's OS events
 * until it saw the port come and go. Each result is one line beginning "dun: ".
 */
public class DunOnImage {
    static void say(String s) {
        System.out.println("dun: " + s);
    }

    public static void main(String[] args) {
        try {
            int init = 8;
            for (int i = 0; i < 600 && init != 0; i++) {
                init = BCC.initBluetooth();
                if (init != 0) Thread.sleep(100);
            }
            say("init " + init);
            say("serial profiles " + BCC.startSerialProfiles());
            say("scan " + new BCC().setScanModes(1, 1));
            say("ready");
            int seen = 0;
            while (seen < 2) {
                String e = OsEvents.next();
                if (e.startsWith("BluetoothDUNPort")) {
                    // The number is the port record's address: only its presence is stable.
                    String[] w = split(e);
                    say("os " + w[0] + " " + w[1] + " port " + (w.length > 2 && !w[2].equals("0")));
                    seen++;
                }
            }
        } catch (Throwable t) {
            say("failed " + t);
        }
        say("done");
    }

    static String[] split(String s) {
        java.util.Vector v = new java.util.Vector();
        int at = 0;
        while (at < s.length()) {
            int end = s.indexOf(' ', at);
            if (end < 0) end = s.length();
            if (end > at) v.addElement(s.substring(at, end));
            at = end + 1;
        }
        String[] out = new String[v.size()];
        v.copyInto(out);
        return out;
    }
}
