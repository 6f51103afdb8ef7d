import com.veltra.svc.bluetooth.BCC;

/**
 * Run from the application table of the booted image: starts Bluetooth and the serial profiles,
 * and makes the handset connectable and discoverable (the system's OS event reader logs the
 * dial-up port's events). Each result is one line beginning "dun: ".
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
            // The start thread sets its own scan modes once the stack is up: ours come after.
            Thread.sleep(3000);
            say("scan " + new BCC().setScanModes(1, 1));
            say("ready");
        } catch (Throwable t) {
            say("failed " + t);
        }
        say("done");
    }
}
