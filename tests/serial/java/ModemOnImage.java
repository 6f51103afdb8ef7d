import com.veltra.comm.ModemControlConnector;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPort;

/**
 * Run from the application table of the booted image with a host on the USB ACM port: the
 * modem-control connector relays the ACM port to the GSM serial port "mailbox02" (whose channel
 * the modem model echoes) until the host sends the escape sequence after its guard time. Each
 * result is one line beginning "modem: ".
 */
public class ModemOnImage {
    static void say(String s) {
        System.out.println("modem: " + s);
    }

    static SerialPort open(String name) throws Exception {
        for (int i = 0;; i++) {
            try {
                return (SerialPort) CommPortIdentifier.getPortIdentifier(name).open("ModemOnImage", 1000);
            } catch (javax.comm.NoSuchPortException e) {
                if (i == 600) throw e;
                Thread.sleep(100);
            }
        }
    }

    public static void main(String[] args) {
        try {
            SerialPort uart = open("COM2");
            SerialPort modem = open("mailbox02");
            // The channel's own streams first: the modem model echoes what it gets.
            modem.getOutputStream().write("ping channel 1".getBytes());
            byte[] back = new byte[32];
            int n = 0;
            while (n < 14) n += modem.getInputStream().read(back, n, back.length - n);
            say("mailbox02 echoed " + new String(back, 0, n) + " name " + modem.getName() + " baud "
                + modem.getBaudRate());
            final ModemControlConnector c = new ModemControlConnector();
            try {
                c.connect(uart, modem, "");
                say("a UART host taken");
            } catch (InternalError e) {
                say("a UART host: " + e.getMessage());
            }
            uart.close();
            SerialPort host = open("usbacm");
            Thread.sleep(3000); // the host ends the AT console on the port first
            say("connect " + c.connect(host, modem, "AT&F") + " kind " + c.kind() + " escape "
                + c.setEscape("+++", 50));
            final boolean[] ended = new boolean[2];
            Thread run = new Thread() {
                public void run() {
                    ended[1] = c.run();
                    ended[0] = true;
                }
            };
            run.start();
            say("carrier " + c.assertCarrier(true));
            say("running");
            run.join(60000);
            say("run ended " + ended[0] + " " + ended[1] + " stop " + c.stop());
            host.close();
            modem.close();
            say("done");
        } catch (Throwable t) {
            say("failed " + t);
        }
    }
}
