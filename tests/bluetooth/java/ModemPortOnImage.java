import com.veltra.svc.bluetooth.BCC;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPort;

/**
 * The start shared by the programs on the booted image that work on the Bluetooth modem port:
 * starts Bluetooth and the serial profiles, makes the handset connectable, then waits until
 * javax.comm knows the port "MODEM" (a remote device connected to it) and opens it. Each step is
 * one line beginning with the program's prefix.
 */
public class ModemPortOnImage {
    static SerialPort open(String prefix, String owner) throws Exception {
        int init = 8;
        for (int i = 0; i < 600 && init != 0; i++) {
            init = BCC.initBluetooth();
            if (init != 0) Thread.sleep(100);
        }
        System.out.println(prefix + "init " + init);
        System.out.println(prefix + "serial profiles " + BCC.startSerialProfiles());
        Thread.sleep(3000); // the start thread's own scan modes come first
        System.out.println(prefix + "scan " + new BCC().setScanModes(1, 1));
        System.out.println(prefix + "ready");
        CommPortIdentifier id = null;
        for (int i = 0; i < 1200 && id == null; i++) {
            try {
                id = CommPortIdentifier.getPortIdentifier("MODEM");
            } catch (javax.comm.NoSuchPortException e) {
                Thread.sleep(100);
            }
        }
        if (id == null) throw new Exception("no MODEM port");
        return (SerialPort) id.open(owner, 1000);
    }
}
