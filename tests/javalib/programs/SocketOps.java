import java.io.*;
import java.net.*;

/**
 * TCP and UDP over the loopback address: a server and a client moving 100,000 bytes each way
 * in pieces of odd sizes, the read time-out, the end of stream after the peer's close and after
 * shutdownOutput, accept's time-out, a port in use and a refused connection; datagrams into a
 * packet with an offset, the receive time-out and addresses as names and dotted quads.
 */
public class SocketOps {
    static final int BYTES = 100000;

    static byte pattern(int i) { return (byte) (i % 251); }

    static String name(Throwable t) {
        return t.getClass().getName();
    }

    public static void main(String[] args) throws Exception {
        addresses();
        transfer();
        timeouts();
        endOfStream();
        failures();
        datagrams();
    }

    static void addresses() throws Exception {
        String[] names = {"127.0.0.1", "localhost", "10.1.2.3", "224.0.0.251", "0.0.0.0"};
        for (int i = 0; i < names.length; i++) {
            InetAddress a = InetAddress.getByName(names[i]);
            byte[] b = a.getAddress();
            System.out.println("address " + names[i] + " -> " + a + " " + a.getHostAddress() + " bytes "
                               + (b[0] & 255) + "," + (b[3] & 255) + " multicast " + a.isMulticastAddress()
                               + " loopback " + a.isLoopbackAddress() + " any " + a.isAnyLocalAddress());
        }
        String[] bad = {"1.2.3.256", "1..2.3", "1.2.3.4.5"};
        for (int i = 0; i < bad.length; i++) {
            try {
                InetAddress.getByName(bad[i]);
                System.out.println("address " + bad[i] + " taken");
            } catch (UnknownHostException e) {
                System.out.println("address " + bad[i] + " unknown");
            }
        }
        InetAddress x = InetAddress.getByAddress(new byte[] {(byte) 192, (byte) 168, 1, 20});
        System.out.println("by bytes " + x + " equal " + x.equals(InetAddress.getByName("192.168.1.20")));
        InetSocketAddress sa = new InetSocketAddress("127.0.0.1", 80);
        System.out.println("socket address " + sa + " port " + sa.getPort());
    }

    static void transfer() throws Exception {
        final ServerSocket server = new ServerSocket(0);
        final int port = server.getLocalPort();
        System.out.println("server bound " + (port > 0) + " " + server.isBound());
        final int[] got = new int[2];
        final Throwable[] failed = new Throwable[1];
        Thread echo = new Thread() {
            public void run() {
                try {
                    Socket s = server.accept();
                    InputStream in = s.getInputStream();
                    OutputStream out = s.getOutputStream();
                    byte[] b = new byte[777];
                    int total = 0, bad = 0, n;
                    while ((n = in.read(b, 3, 700)) > 0) {
                        for (int i = 0; i < n; i++)
                            if (b[3 + i] != pattern(total + i)) bad++;
                        out.write(b, 3, n);
                        total += n;
                    }
                    got[0] = total;
                    got[1] = bad;
                    s.close();
                } catch (Throwable t) {
                    failed[0] = t;
                }
            }
        };
        echo.start();
        Socket c = new Socket("127.0.0.1", port);
        c.setTcpNoDelay(true);
        System.out.println("client connected " + c.isConnected() + " nodelay " + c.getTcpNoDelay()
                           + " remote " + c.getInetAddress() + " port ok " + (c.getPort() == port));
        final OutputStream out = c.getOutputStream();
        Thread writer = new Thread() {
            public void run() {
                try {
                    byte[] all = new byte[BYTES];
                    for (int i = 0; i < BYTES; i++) all[i] = pattern(i);
                    int at = 0, step = 1;
                    while (at < BYTES) {
                        int n = Math.min(step, BYTES - at);
                        if (n == 1) out.write(all[at]); else out.write(all, at, n);
                        at += n;
                        step = step * 3 + 1;
                        if (step > 9000) step = 2;
                    }
                    out.flush();
                    c_shutdown();
                } catch (Throwable t) {
                    failed[0] = t;
                }
            }
        };
        current = c;
        writer.start();
        InputStream in = c.getInputStream();
        int total = 0, bad = 0, round = 0;
        byte[] buf = new byte[4096];
        while (true) {
            int n;
            if (round++ % 5 == 4) {
                // Now and then a single byte.
                int b = in.read();
                n = b < 0 ? -1 : 1;
                buf[0] = (byte) b;
            } else {
                n = in.read(buf);
            }
            if (n < 0) break;
            for (int i = 0; i < n; i++)
                if (buf[i] != pattern(total + i)) bad++;
            total += n;
        }
        writer.join();
        echo.join();
        System.out.println("echoed " + total + " bad " + bad + "; server read " + got[0] + " bad " + got[1]
                           + " failure " + failed[0]);
        System.out.println("after shutdownOutput " + c.isOutputShutdown() + ", read " + in.read());
        c.close();
        System.out.println("closed " + c.isClosed());
        server.close();
    }

    static Socket current;

    static void c_shutdown() throws IOException {
        current.shutdownOutput();
        try {
            current.getOutputStream().write(1);
            System.out.println("write after shutdownOutput taken");
        } catch (IOException e) {
            // said below by the main thread, which prints alone
        }
    }

    static void timeouts() throws Exception {
        ServerSocket server = new ServerSocket(0, 5, InetAddress.getByName("127.0.0.1"));
        server.setSoTimeout(300);
        long t0 = System.currentTimeMillis();
        try {
            server.accept();
            System.out.println("accept answered");
        } catch (SocketTimeoutException e) {
            long waited = System.currentTimeMillis() - t0;
            System.out.println("accept: " + name(e) + " " + e.getMessage() + " waited " + (waited >= 250));
        }
        server.setSoTimeout(0);
        Socket c = new Socket(InetAddress.getByName("127.0.0.1"), server.getLocalPort());
        Socket s = server.accept();
        s.setSoTimeout(2000);
        System.out.println("timeout " + s.getSoTimeout());
        t0 = System.currentTimeMillis();
        try {
            s.getInputStream().read();
            System.out.println("read answered");
        } catch (SocketTimeoutException e) {
            long waited = System.currentTimeMillis() - t0;
            System.out.println("read: " + name(e) + " " + e.getMessage() + " waited "
                               + (waited >= 1900 && waited < 6000));
        }
        // The socket stays usable after a time-out.
        c.getOutputStream().write(new byte[] {5, 6, 7});
        byte[] b = new byte[10];
        int n = s.getInputStream().read(b, 2, 8);
        System.out.println("after the time-out " + n + " bytes " + b[2] + b[3] + b[4]);
        c.close();
        s.close();
        server.close();
    }

    static void endOfStream() throws Exception {
        ServerSocket server = new ServerSocket(0);
        Socket c = new Socket("localhost", server.getLocalPort());
        Socket s = server.accept();
        c.getOutputStream().write("last words".getBytes());
        c.close();
        InputStream in = s.getInputStream();
        byte[] b = new byte[64];
        int n = 0, r;
        while ((r = in.read(b, n, b.length - n)) > 0) n += r;
        System.out.println("after the peer's close: " + new String(b, 0, n) + ", then " + r + " and " + in.read());
        s.close();
        server.close();
    }

    static void failures() throws Exception {
        ServerSocket server = new ServerSocket(0);
        int port = server.getLocalPort();
        try {
            new ServerSocket(port);
            System.out.println("second bind taken");
        } catch (BindException e) {
            System.out.println("port in use: " + name(e));
        }
        server.close();
        try {
            new Socket("127.0.0.1", port);
            System.out.println("connect to a closed port taken");
        } catch (ConnectException e) {
            System.out.println("refused: " + name(e));
        }
        try {
            new Socket("127.0.0.1", 70000);
            System.out.println("port 70000 taken");
        } catch (IllegalArgumentException e) {
            System.out.println("port 70000: " + name(e));
        }
        Socket u = new Socket();
        System.out.println("unconnected " + u + " local port " + u.getLocalPort());
        try {
            u.getInputStream();
        } catch (SocketException e) {
            System.out.println("stream of an unconnected socket: " + e.getMessage());
        }
        u.close();
    }

    static void datagrams() throws Exception {
        DatagramSocket a = new DatagramSocket(0, InetAddress.getByName("127.0.0.1"));
        DatagramSocket b = new DatagramSocket(0, InetAddress.getByName("127.0.0.1"));
        System.out.println("datagram ports " + (a.getLocalPort() > 0) + " " + (a.getLocalPort() != b.getLocalPort()));
        byte[] data = new byte[600];
        for (int i = 0; i < data.length; i++) data[i] = (byte) (i * 7);
        a.send(new DatagramPacket(data, 0, 600, InetAddress.getByName("127.0.0.1"), b.getLocalPort()));
        byte[] into = new byte[512];
        for (int i = 0; i < into.length; i++) into[i] = -1;
        DatagramPacket p = new DatagramPacket(into, 100, 412);
        b.receive(p);
        int bad = 0, untouched = 0;
        for (int i = 0; i < p.getLength(); i++)
            if (into[100 + i] != data[i]) bad++;
        for (int i = 0; i < 100; i++)
            if (into[i] == -1) untouched++;
        System.out.println("received " + p.getLength() + " at " + p.getOffset() + " bad " + bad + " untouched " + untouched
                           + " from " + p.getAddress() + " port ok " + (p.getPort() == a.getLocalPort()));
        // A short one into the same packet: the length is the datagram's.
        a.send(new DatagramPacket("hello".getBytes(), 5, InetAddress.getByName("127.0.0.1"), b.getLocalPort()));
        p.setLength(412);
        b.receive(p);
        System.out.println("then " + new String(into, 100, p.getLength()));
        b.setSoTimeout(500);
        long t0 = System.currentTimeMillis();
        try {
            b.receive(p);
            System.out.println("receive answered");
        } catch (SocketTimeoutException e) {
            System.out.println("receive: " + name(e) + " " + e.getMessage() + " waited "
                               + (System.currentTimeMillis() - t0 >= 450));
        }
        // Two datagrams keep their bounds.
        a.send(new DatagramPacket(new byte[] {1, 2, 3}, 3, InetAddress.getByName("127.0.0.1"), b.getLocalPort()));
        a.send(new DatagramPacket(new byte[] {4, 5}, 2, InetAddress.getByName("127.0.0.1"), b.getLocalPort()));
        byte[] small = new byte[10];
        DatagramPacket q = new DatagramPacket(small, 10);
        b.receive(q);
        int first = q.getLength();
        q.setLength(10);
        b.receive(q);
        System.out.println("two datagrams " + first + " and " + q.getLength() + " " + small[0] + small[1]);
        a.close();
        b.close();
        System.out.println("datagram closed " + a.isClosed());
        try {
            a.send(q);
        } catch (SocketException e) {
            System.out.println("send after close: " + e.getMessage());
        }
    }
}
