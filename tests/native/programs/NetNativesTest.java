import com.veltra.net.NetNames;
import com.veltra.net.Protocols;
import com.veltra.net.TCPSocketImpl;
import com.veltra.net.UDPDatagramImpl;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.MulticastSocket;
import java.net.ServerSocket;
import java.net.Socket;

/**
 * The socket natives' own answers, which no other Java reaches: their messages, the checks of
 * ports and array ranges that the class library's callers would make first, the names with
 * their defaults, the time-server table and the protocol factories.
 */
public class NetNativesTest {
    /** The implementation's natives without java.net's checks in front. */
    static final class RawTcp extends TCPSocketImpl {
        void make() throws IOException { create(true); }
        void bindTo(InetAddress a, int port) throws IOException { bind(a, port); }
        void connectTo(InetAddress a, int port) throws IOException { connect(a, port); }
        void end() throws IOException { close(); }
    }

    static final class RawUdp extends UDPDatagramImpl {
        void make() throws IOException { create(); }
        void bindTo(int port, InetAddress a) throws IOException { bind(port, a); }
        void sendRaw(DatagramPacket p) throws IOException { send(p); }
        void take(DatagramPacket p) throws IOException { receive(p); }
        void end() { close(); }
    }

    interface Step { void run() throws Exception; }

    static Throwable by(Step s) {
        try {
            s.run();
            return null;
        } catch (Throwable t) {
            return t;
        }
    }

    static void tcp() throws Exception {
        final InetAddress lo = InetAddress.getByName("127.0.0.1");
        final RawTcp raw = new RawTcp();
        Check.raised("bind before create", by(new Step() { public void run() throws Exception { raw.bindTo(lo, 1); } }),
                     "java.net.SocketException", "Socket closed");
        raw.make();
        Check.raised("port 65536", by(new Step() { public void run() throws Exception { raw.bindTo(lo, 65536); } }),
                     "java.lang.IllegalArgumentException", "port out of range:65536");
        Check.raised("port -1", by(new Step() { public void run() throws Exception { raw.connectTo(lo, -1); } }),
                     "java.lang.IllegalArgumentException", "port out of range:-1");
        Check.raised("a null address", by(new Step() { public void run() throws Exception { raw.bindTo(null, 80); } }),
                     "java.lang.NullPointerException", "address");
        Check.raised("an address not the handset's",
                     by(new Step() { public void run() throws Exception { raw.bindTo(InetAddress.getByName("10.9.8.7"), 5000); } }),
                     "java.net.BindException", "Invalid local address");
        raw.end();
        raw.end(); // a second close does nothing

        ServerSocket server = new ServerSocket(0);
        final int port = server.getLocalPort();
        final RawTcp second = new RawTcp();
        second.make();
        Check.raised("a port in use", by(new Step() { public void run() throws Exception { second.bindTo(InetAddress.getByName("0.0.0.0"), port); } }),
                     "java.net.BindException", "Port not available");
        second.end();
        Check.raised("nobody listens", by(new Step() { public void run() throws Exception {
            RawTcp c = new RawTcp();
            c.make();
            c.connectTo(lo, port + 1 == 65536 ? 1 : port + 1);
        } }), "java.net.ConnectException", "connect failed");

        Socket c = new Socket(lo, port);
        Socket s = server.accept();
        final OutputStream out = c.getOutputStream();
        final InputStream in = s.getInputStream();
        final byte[] b = new byte[16];
        Check.raised("offset past the array", by(new Step() { public void run() throws Exception { out.write(b, 10, 7); } }),
                     "java.lang.ArrayIndexOutOfBoundsException", null);
        Check.raised("a negative length", by(new Step() { public void run() throws Exception { in.read(b, 0, -1); } }),
                     "java.lang.ArrayIndexOutOfBoundsException", null);
        Check.eq("length 0 reads nothing", in.read(b, 16, 0), 0);
        out.write(b, 0, 16);
        Check.eq("available", in.available(), 16);
        c.shutdownOutput();
        Check.raised("write after shutdownOutput", by(new Step() { public void run() throws Exception { out.write(1); } }),
                     "java.io.IOException", "shutdownOutput() has been called on this socket");
        Check.eq("then the bytes", in.read(b, 0, 16), 16);
        Check.eq("and the end", in.read(), -1);
        closedOut = s.getOutputStream();
        s.close();
        Check.raised("read after close", by(new Step() { public void run() throws Exception { in.read(); } }),
                     "java.net.SocketException", "Socket closed");
        Check.raised("write after close", by(new Step() { public void run() throws Exception { s_out(); } }),
                     "java.net.SocketException", "Socket closed");
        c.close();
        server.close();
    }

    static OutputStream closedOut;
    static void s_out() throws IOException { closedOut.write(1); }

    static void udp() throws Exception {
        final InetAddress lo = InetAddress.getByName("127.0.0.1");
        final RawUdp a = new RawUdp();
        a.make();
        Check.raised("datagram port 65536", by(new Step() { public void run() throws Exception { a.bindTo(65536, lo); } }),
                     "java.lang.IllegalArgumentException", "port out of range:65536");
        a.bindTo(0, lo);
        final DatagramSocket b = new DatagramSocket(0, lo);
        Check.raised("70000 bytes", by(new Step() { public void run() throws Exception {
            a.sendRaw(new DatagramPacket(new byte[70000], 70000, lo, b.getLocalPort()));
        } }), "java.io.IOException", "packet contents > MAX_PACKET_DATA");
        b.setSoTimeout(300);
        Check.raised("nothing was sent", by(new Step() { public void run() throws Exception {
            b.receive(new DatagramPacket(new byte[10], 10));
        } }), "java.net.SocketTimeoutException", "Receive timed out");
        Check.raised("a packet without address", by(new Step() { public void run() throws Exception {
            a.sendRaw(new DatagramPacket(new byte[4], 4));
        } }), "java.lang.NullPointerException", "packet contents");
        Check.raised("a null packet", by(new Step() { public void run() throws Exception { a.take(null); } }),
                     "java.lang.NullPointerException", "packet");
        // The receive room is what follows the offset: 100 in a buffer of 512 leaves 412.
        byte[] big = new byte[1000];
        for (int i = 0; i < big.length; i++) big[i] = (byte) i;
        a.sendRaw(new DatagramPacket(big, 1000, lo, b.getLocalPort()));
        byte[] into = new byte[512];
        DatagramPacket p = new DatagramPacket(into, 100, 412);
        b.receive(p);
        Check.eq("room after the offset", p.getLength(), 412);
        Check.eq("last byte", into[511], (byte) 411);
        MulticastSocket m = new MulticastSocket(0);
        final MulticastSocket mm = m;
        Check.raised("join 192.168.1.1", by(new Step() { public void run() throws Exception { mm.joinGroup(InetAddress.getByName("192.168.1.1")); } }),
                     "java.io.IOException", "invalid multicast address");
        Check.raised("leave without joining", by(new Step() { public void run() throws Exception { mm.leaveGroup(InetAddress.getByName("224.0.0.251")); } }),
                     "java.io.IOException", "Cannot leave a group without joining it");
        m.setTimeToLive(7);
        Check.eq("time to live", m.getTimeToLive(), 7);
        m.setLoopbackMode(true);
        Check.eq("loop-back bit", m.getLoopbackMode(), true);
        m.setLoopbackMode(false);
        Check.eq("loop-back bit cleared", m.getLoopbackMode(), false);
        m.close();
        a.end();
        a.end();
        b.close();
    }

    static void names() {
        Check.eq("default domain", NetNames.getDomainName(), "localdomain");
        Check.eq("default host", NetNames.getHostName(), "localhost");
        NetNames.setDomainName("example.org");
        NetNames.setHostName("handset\u0141"); // cut to 8 bits
        Check.eq("domain set", NetNames.getDomainName(), "example.org");
        Check.eq("host set", NetNames.getHostName(), "handset\u0041");
        NetNames.setDomainName("");
        Check.eq("an empty domain returns to the default", NetNames.getDomainName(), "localdomain");
        NetNames.setHostName(null);
        Check.eq("a null host returns to the default", NetNames.getHostName(), "localhost");
        NetNames.setTimeServer(0, 0x0a000001);
        int[] t = NetNames.timeServers();
        Check.eq("time servers", t.length, 2);
        Check.eq("first time server", t[0], 0x0a000001);
        Check.eq("by index", NetNames.timeServer(0), 0x0a000001);
        Check.eq("no answer yet", NetNames.answeringTimeServer(), 0);
        Check.eq("packet hook", NetNames.packetHook(new byte[3]), 0);
        Check.eq("tcp factory", Protocols.tcp().getClass().getName(), "com.veltra.net.TCP");
        Check.eq("udp factory", Protocols.udp().getClass().getName(), "com.veltra.net.UDP");
        Check.eq("a bare instance each time", Protocols.ip() != Protocols.ip(), true);
        Check.eq("icmp and igmp", Protocols.icmp().getClass().getName() + " " + Protocols.igmp().getClass().getName(),
                 "com.veltra.net.ICMP com.veltra.net.IGMP");
    }

    public static void main(String[] args) throws Exception {
        tcp();
        udp();
        names();
        Check.done();
    }
}
