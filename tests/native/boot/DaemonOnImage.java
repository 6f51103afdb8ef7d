import com.veltra.core.NvStore;
import com.veltra.core.VmControl;
import com.veltra.os.UsbMode;

/** Run from the application table: 10.0.0.1 (over a multiplexer channel) and 192.168.254.2 (the
 * host on the USB Ethernet link, which "NETADDR" makes a /29 with the handset at 192.168.254.1)
 * become the trusted test stations, then the VM control's "remoteon" starts the test daemon. The
 * USB mode natives: mode 3 taken, mode 4 refused, and the connected flag, reported when a host
 * comes. */
public class DaemonOnImage {
    static String dotted(byte[] b) {
        if (b == null) return "none";
        return (b[0] & 0xFF) + "." + (b[1] & 0xFF) + "." + (b[2] & 0xFF) + "." + (b[3] & 0xFF);
    }

    public static void main(String[] args) {
        NvStore.set("testpeer0", new byte[] { 10, 0, 0, 1, 0, 0 });
        NvStore.set("testpeer1", new byte[] { (byte) 192, (byte) 168, (byte) 254, 2, 0, 0 });
        NvStore.set("NETADDR", new byte[] { 0x02, 29, (byte) 192, (byte) 168, (byte) 254, 1 });
        System.out.println("daemon: trusted " + dotted(NvStore.get("testpeer0")) + " "
                           + dotted(NvStore.get("testpeer1")) + " " + dotted(NvStore.get("testpeer2")));
        VmControl.command("magic", "remoteon");
        VmControl.command("magic", "remoteon");
        System.out.println("daemon: started");
        final UsbMode usb = new UsbMode();
        usb.setMode(UsbMode.NETWORK);
        String four;
        try {
            usb.setMode(4);
            four = "taken";
        } catch (IllegalArgumentException e) {
            four = "refused: " + e.getMessage();
        }
        final String mode4 = four;
        // Reported once the start-up's own messages are over, which could cut into the line.
        Thread watch = new Thread() {
            public void run() {
                try {
                    Thread.sleep(3000);
                    System.out.println("daemon: usb mode 4 " + mode4 + ", connected " + usb.isConnected());
                    while (!usb.isConnected()) Thread.sleep(100);
                } catch (InterruptedException e) {
                    return;
                }
                System.out.println("daemon: usb connected " + usb.isConnected());
            }
        };
        watch.setDaemon(true);
        watch.start();
    }
}
