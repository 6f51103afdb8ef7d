import java.io.InputStream;
import java.io.InterruptedIOException;
import java.io.OutputStream;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPort;
import javax.comm.SerialPortEvent;
import javax.comm.SerialPortEventListener;
import javax.comm.UnsupportedCommOperationException;

/**
 * Run from the application table of the booted image with UART 2 on a host pty: javax.comm finds
 * "COM2" from the driver's OS event, and the program checks its settings, flow modes, receive
 * time-out, the events of data and DSR, a line each way, skip, the byte counts and the closed
 * port. Each result is one line beginning "serial: ". Times are the handset's up time: the
 * clock of day may be set meanwhile.
 */
public class SerialOnImage {
    static final Object lock = new Object();
    static int dataEvents;
    static String dsr = "";

    static void say(String s) {
        System.out.println("serial: " + s);
    }

    static String raised(Throwable t) {
        return t.getClass().getName() + " " + t.getMessage();
    }

    public static void main(String[] args) {
        try {
            run();
        } catch (Throwable t) {
            say("failed " + t);
        }
    }

    static void run() throws Exception {
        CommPortIdentifier id = null;
        for (int i = 0; id == null; i++) {
            try {
                id = CommPortIdentifier.getPortIdentifier("COM2");
            } catch (javax.comm.NoSuchPortException e) {
                if (i == 100) throw e;
                Thread.sleep(200);
            }
        }
        final SerialPort port = (SerialPort) id.open("SerialOnImage", 1000);
        say("opened " + port.getName() + " owned " + id.isCurrentlyOwned());
        port.setSerialPortParams(115200, SerialPort.DATABITS_8, SerialPort.STOPBITS_1, SerialPort.PARITY_NONE);
        say("line " + port.getBaudRate() + " " + port.getDataBits() + " " + port.getStopBits() + " " + port.getParity());
        try {
            port.setFlowControlMode(SerialPort.FLOWCONTROL_RTSCTS_IN);
            say("flow 1 taken");
        } catch (UnsupportedCommOperationException e) {
            say("flow 1: " + e.getMessage());
        }
        port.setFlowControlMode(SerialPort.FLOWCONTROL_RTSCTS_IN | SerialPort.FLOWCONTROL_RTSCTS_OUT);
        say("flow 3 -> " + port.getFlowControlMode());
        port.setFlowControlMode(SerialPort.FLOWCONTROL_NONE);
        try {
            port.enableReceiveTimeout(-1);
        } catch (UnsupportedCommOperationException e) {
            say("timeout -1: " + e.getMessage());
        }
        port.enableReceiveTimeout(500);
        InputStream in = port.getInputStream();
        OutputStream out = port.getOutputStream();
        long t0 = com.veltra.os.System.getUpTime();
        try {
            in.read();
            say("read answered");
        } catch (InterruptedIOException e) {
            long waited = com.veltra.os.System.getUpTime() - t0;
            say("timeout " + port.getReceiveTimeout() + ": " + e.getMessage() + " after about 500 ms "
                + (waited >= 450 && waited < 4000));
        }
        port.addEventListener(new SerialPortEventListener() {
            public void serialEvent(SerialPortEvent e) {
                synchronized (lock) {
                    if (e.getEventType() == SerialPortEvent.DATA_AVAILABLE) dataEvents++;
                    if (e.getEventType() == SerialPortEvent.DSR) dsr += " " + e.getOldValue() + "->" + e.getNewValue();
                    lock.notifyAll();
                }
            }
        });
        port.notifyOnDataAvailable(true);
        port.notifyOnDSR(true);
        port.disableReceiveTimeout();
        say("ready");
        synchronized (lock) {
            long end = com.veltra.os.System.getUpTime() + 30000;
            while ((dataEvents == 0 || dsr.length() < 24) && com.veltra.os.System.getUpTime() < end) lock.wait(500);
        }
        say("events data " + (dataEvents > 0) + " dsr" + dsr + " isDSR " + port.isDSR());
        StringBuffer line = new StringBuffer();
        int b;
        while ((b = in.read()) >= 0 && b != '\n') line.append((char) b);
        out.write(("handset read: " + line + "\n").getBytes());
        out.flush();
        say("line in " + line);
        byte[] rest = new byte[8];
        long skipped = in.skip(1000);
        int n = in.read(rest, 2, 6);
        say("skipped " + skipped + " then " + n + " " + new String(rest, 2, n));
        int sent = port.getClass().getName().equals("com.veltra.comm.UARTPort")
                   ? ((com.veltra.comm.UARTPort) port).bytesSent() : -1;
        say("bytes sent " + sent);
        port.removeEventListener();
        port.close();
        say("owned after close " + id.isCurrentlyOwned());
        try {
            port.getBaudRate();
            say("closed port answered");
        } catch (IllegalStateException e) {
            say("closed: " + raised(e));
        }
        try {
            in.read();
            say("closed stream answered");
        } catch (java.io.IOException e) {
            say("closed stream: " + raised(e));
        }
        say("done");
    }
}
