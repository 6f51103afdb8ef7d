import java.io.InputStream;
import java.io.OutputStream;
import javax.comm.CommPortIdentifier;
import javax.comm.NoSuchPortException;
import javax.comm.SerialPort;
import javax.comm.UnsupportedCommOperationException;

/**
 * Run from the application table of the booted image while a peer connects over infrared:
 * javax.comm learns "IrCOMMPort" from the device layer's OS event, and the program opens it,
 * reports the peer's lines, echoes every byte + 1 until it has read the peer's whole stream
 * (checking its pattern), waits for the peer to drop its DTR, and closes the port. Each result
 * is one line beginning "ircomm: ".
 */
public class IrcommOnImage {
    static final int TOTAL = 102400;

    static void say(String s) {
        System.out.println("ircomm: " + s);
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
        say("waiting");
        CommPortIdentifier id = null;
        for (int i = 0; id == null; i++) {
            try {
                id = CommPortIdentifier.getPortIdentifier("IrCOMMPort");
            } catch (NoSuchPortException e) {
                if (i == 1800) throw e;
                Thread.sleep(100);
            }
        }
        SerialPort port = (SerialPort) id.open("IrcommOnImage", 1000);
        say("opened " + port.getName() + " owned " + id.isCurrentlyOwned());
        say("peer lines dsr " + port.isDSR() + " cts " + port.isCTS());
        try {
            port.setSerialPortParams(230400, SerialPort.DATABITS_8, SerialPort.STOPBITS_1, SerialPort.PARITY_NONE);
            say("230400 taken");
        } catch (UnsupportedCommOperationException e) {
            say("230400: " + e.getMessage());
        }
        port.enableReceiveTimeout(20000);
        InputStream in = port.getInputStream();
        OutputStream out = port.getOutputStream();
        byte[] b = new byte[700];
        int got = 0;
        int firstBad = -1;
        while (got < TOTAL) {
            int n = in.read(b, 0, b.length);
            for (int i = 0; i < n; i++) {
                int at = got + i;
                if (firstBad < 0 && b[i] != (byte) (at * 7 + (at >> 9))) firstBad = at;
                b[i] = (byte) (b[i] + 1);
            }
            out.write(b, 0, n);
            got += n;
        }
        say("echoed " + got + " first bad " + firstBad);
        for (int i = 0; i < 300 && port.isDSR(); i++)
            Thread.sleep(100);
        say("peer dtr " + port.isDSR());
        port.close();
        say("owned after close " + id.isCurrentlyOwned());
        try {
            port.getBaudRate();
            say("closed port answered");
        } catch (IllegalStateException e) {
            say("closed: " + e.getMessage());
        }
    }
}
