import com.veltra.svc.bluetooth.AudioGateway;
import com.veltra.svc.bluetooth.BCC;
import com.veltra.svc.bluetooth.BluetoothEvent;
import com.veltra.svc.bluetooth.UpStrChannel;

/**
 * Run from the application table of the booted image while the test's remote hosts sit behind
 * the chip model: a hands-free unit (00:11:22:33:44:55) and a headset (00:11:22:33:44:66). The
 * program calls a gateway native before any role exists, starts the serial profiles, connects
 * the hands-free unit, reports gain, ring with caller identity, call waiting and an indicator,
 * waits for the unit's answer (ATA) as a gateway event, disconnects, then connects the headset
 * (which has no hands-free record) and disconnects it. Each result is one line "ag: ".
 */
public class AgOnImage {
    static final byte[] HANDSFREE = {0x55, 0x44, 0x33, 0x22, 0x11, 0x00};
    static final byte[] HEADSET = {0x66, 0x44, 0x33, 0x22, 0x11, 0x00};
    static UpStrChannel channel;

    static void say(String s) {
        System.out.println("ag: " + s);
    }

    static String hex(int v) {
        return Integer.toHexString(v);
    }

    /** The next event of the code within the time, or null. Others are reported and dropped. */
    static BluetoothEvent await(final int code, long ms) throws InterruptedException {
        final BluetoothEvent[] got = new BluetoothEvent[1];
        Thread t = new Thread() {
            public void run() {
                for (;;) {
                    BluetoothEvent e = channel.next();
                    if (e == null) return;
                    say("event " + hex(e.code));
                    if (e.code == code) {
                        synchronized (got) {
                            got[0] = e;
                            got.notifyAll();
                        }
                        return;
                    }
                }
            }
        };
        t.setDaemon(true);
        t.start();
        synchronized (got) {
            long end = System.currentTimeMillis() + ms;
            while (got[0] == null && System.currentTimeMillis() < end)
                got.wait(end - System.currentTimeMillis());
        }
        return got[0];
    }

    public static void main(String[] args) {
        try {
            run();
        } catch (Throwable t) {
            say("failed " + t);
        }
        say("done");
    }

    static void run() throws Exception {
        int init = 8;
        for (int i = 0; i < 600 && init != 0; i++) {
            init = BCC.initBluetooth();
            if (init != 0) Thread.sleep(100);
        }
        channel = new UpStrChannel();
        say("init " + init);
        say("before roles ring " + hex(AudioGateway.agRing(0, 1)) + " gain "
            + hex(AudioGateway.agSetSpeakerGain(3)) + " connect "
            + hex(AudioGateway.agConnect(channel.queue(), HANDSFREE)));
        say("serial profiles " + BCC.startSerialProfiles());
        say("waiting");
        Thread.sleep(5000); // the test adds the remote hosts meanwhile
        for (int i = 0; ; i++) {
            if (i == 30) throw new Exception("no hands-free connection");
            int r = AudioGateway.agConnect(channel.queue(), HANDSFREE);
            if (r == AudioGateway.CONNECTED_HANDSFREE) {
                say("handsfree connect " + hex(r));
                break;
            }
            if (r != AudioGateway.FAILED) say("unexpected connect " + hex(r));
            Thread.sleep(1000);
        }
        Thread.sleep(500); // the unit turns caller identity and call waiting on
        say("gain " + hex(AudioGateway.agSetSpeakerGain(9)));
        say("indicator " + hex(AudioGateway.agIndicatorEvent(2, 1)));
        say("waiting call " + hex(AudioGateway.agCallWaiting("+44\r\nOK\r\n\"7")));
        say("ring " + hex(AudioGateway.agRingWithCallerId("+4912345")));
        BluetoothEvent answer = await(0x50004, 20000);
        say("answered " + (answer != null));
        say("null number " + hex(AudioGateway.agRingWithCallerId(null)));
        say("audio request " + hex(AudioGateway.agRoleRequest()));
        say("handsfree disconnect " + hex(AudioGateway.agDisconnect()));
        say("headset connect " + hex(AudioGateway.agConnect(channel.queue(), HEADSET)));
        say("headset gain " + hex(AudioGateway.agSetSpeakerGain(7)));
        Thread.sleep(500);
        say("headset disconnect " + hex(AudioGateway.agDisconnect()));
    }
}
