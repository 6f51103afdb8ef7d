import java.io.InputStream;
import java.io.InterruptedIOException;
import java.io.OutputStream;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.MulticastSocket;
import java.net.ServerSocket;
import java.net.Socket;

/**
 * Run from the application table of the booted image, against Linux on the USB Ethernet link:
 * a TCP client of a socat echo server, a TCP server that socat talks to, a read time-out and the
 * end of stream from a silent host, UDP both ways and multicast both ways. Each result is one
 * line beginning "net: ".
 */
public class NetOnImage {
    static final String HOST = "192.168.254.2";

    static void say(String s) {
        System.out.println("net: " + s);
    }

    static Socket connect(int port) throws Exception {
        for (int i = 0;; i++) {
            try {
                return new Socket(HOST, port);
            } catch (java.io.IOException e) {
                if (i == 240) throw e;
                Thread.sleep(500); // the link comes up after the boot
            }
        }
    }

    static void echoClient() throws Exception {
        Socket s = connect(7001);
        final OutputStream out = s.getOutputStream();
        final byte[] data = new byte[20000];
        for (int i = 0; i < data.length; i++) data[i] = (byte) (i % 251);
        Thread writer = new Thread() {
            public void run() {
                try {
                    out.write(data, 0, data.length);
                } catch (Exception e) {
                    say("write failed " + e);
                }
            }
        };
        writer.start();
        InputStream in = s.getInputStream();
        byte[] back = new byte[data.length];
        int n = 0, r;
        while (n < back.length && (r = in.read(back, n, back.length - n)) > 0) n += r;
        writer.join();
        int bad = 0;
        for (int i = 0; i < n; i++)
            if (back[i] != data[i]) bad++;
        s.shutdownOutput();
        say("tcp client echoed " + n + " bad " + bad + " end " + in.read());
        s.close();
    }

    static void server() throws Exception {
        ServerSocket server = new ServerSocket(7002);
        say("listening " + server.getLocalPort());
        Socket c = server.accept();
        InputStream in = c.getInputStream();
        StringBuffer line = new StringBuffer();
        int b;
        while ((b = in.read()) >= 0 && b != '\n') line.append((char) b);
        c.getOutputStream().write(("handset got: " + line + "\n").getBytes());
        c.close();
        server.close();
        say("served " + line + " from " + c.getInetAddress().getHostAddress());
    }

    static void timeout() throws Exception {
        Socket s = connect(7003);
        s.setSoTimeout(2000);
        long t0 = com.veltra.os.System.getUpTime();
        try {
            s.getInputStream().read();
            say("read answered");
        } catch (InterruptedIOException e) {
            long waited = com.veltra.os.System.getUpTime() - t0;
            say("timeout " + e.getMessage() + " after about 2 s " + (waited >= 1900 && waited < 8000));
        }
        s.setSoTimeout(0);
        s.getOutputStream().write("close now\n".getBytes());
        say("after the host's close " + s.getInputStream().read());
        s.close();
    }

    static void datagrams() throws Exception {
        DatagramSocket d = new DatagramSocket(7004);
        byte[] ping = "ping from the handset".getBytes();
        d.send(new DatagramPacket(ping, ping.length, InetAddress.getByName(HOST), 7005));
        byte[] b = new byte[100];
        DatagramPacket p = new DatagramPacket(b, b.length);
        d.setSoTimeout(5000);
        d.receive(p);
        say("udp answer " + new String(b, 0, p.getLength()) + " from " + p.getAddress().getHostAddress() + ":" + p.getPort());
        d.close();
        MulticastSocket m = new MulticastSocket(7006);
        m.joinGroup(InetAddress.getByName("239.1.2.3"));
        say("joined 239.1.2.3");
        m.setSoTimeout(8000);
        p = new DatagramPacket(b, b.length);
        m.receive(p);
        say("multicast in " + new String(b, 0, p.getLength()));
        byte[] out = "multicast from the handset".getBytes();
        m.setTimeToLive(1);
        m.send(new DatagramPacket(out, out.length, InetAddress.getByName("239.1.2.4"), 7007));
        m.leaveGroup(InetAddress.getByName("239.1.2.3"));
        m.close();
        say("multicast sent");
    }

    public static void main(String[] args) {
        try {
            echoClient();
            server();
            timeout();
            datagrams();
            say("done");
        } catch (Throwable t) {
            say("failed " + t);
        }
    }
}
