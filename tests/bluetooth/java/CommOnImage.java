import java.io.InputStream;
import java.io.InterruptedIOException;
import java.io.OutputStream;
import javax.comm.SerialPort;

/**
 * Run from the application table of the booted image: starts the serial profiles, makes the
 * handset connectable, then waits until javax.comm knows the Bluetooth modem port "MODEM" (a
 * remote device connected to it) and opens it. It reports the peer's signals, answers each
 * received block of 1024 bytes with the block's bytes reversed, drops DTR, reads once more with
 * a 500 ms time-out that nothing fills, and closes the port. Each result is one line "comm: ".
 */
public class CommOnImage {
    static void say(String s) {
        System.out.println("comm: " + s);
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
        SerialPort port = ModemPortOnImage.open("comm: ", "comm");
        say("opened " + port.getName() + " " + port.getClass().getName());
        Thread.sleep(300); // the peer's modem status
        say("signals cts " + port.isCTS() + " dsr " + port.isDSR() + " cd " + port.isCD() + " ri "
            + port.isRI());
        port.enableReceiveTimeout(10000);
        InputStream in = port.getInputStream();
        OutputStream out = port.getOutputStream();
        byte[] block = new byte[1024];
        int total = 0;
        for (int b = 0; b < 4; b++) {
            int got = 0;
            while (got < block.length) got += in.read(block, got, block.length - got);
            byte[] back = new byte[block.length];
            for (int i = 0; i < block.length; i++) back[i] = block[block.length - 1 - i];
            out.write(back);
            total += got;
        }
        say("echoed " + total);
        port.setDTR(false);
        say("dtr " + port.isDTR());
        port.enableReceiveTimeout(500);
        try {
            say("late read " + in.read());
        } catch (InterruptedIOException e) {
            say("late read " + e.getMessage());
        }
        port.close();
        try {
            port.getInputStream();
            say("closed port gave a stream");
        } catch (IllegalStateException e) {
            say("after close " + e.getMessage());
        }
    }
}
