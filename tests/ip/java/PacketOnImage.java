import com.veltra.jproc.JProc;
import com.veltra.net.NetworkInterface;
import com.veltra.net.PacketInterface;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.InetAddress;
import java.net.SocketTimeoutException;

/**
 * Run from the application table of the booted image: the program starts the modem's packet
 * multiplexer, makes a Packet IO interface on data channel 1 through the natives, brings it up
 * with 10.0.0.2 and two DNS servers, routes everything through it and sends a datagram to
 * 10.0.0.1:9000 until the echo comes back (the test's Linux answers on a TUN device that the
 * modem model hands the channel to). Each result is one line "pkt: ...".
 */
public class PacketOnImage {
    static void say(String s) {
        System.out.println("pkt: " + s);
    }

    static String dotted(int a) {
        return ((a >>> 24) & 255) + "." + ((a >>> 16) & 255) + "." + ((a >>> 8) & 255) + "." + (a & 255);
    }

    public static void main(String[] args) {
        try {
            run();
        } catch (Throwable t) {
            say("failed " + t);
        }
    }

    static void run() throws Exception {
        say("present " + PacketInterface.isPresent() + " started " + PacketInterface.startMultiplexer());
        PacketInterface p = new PacketInterface();
        boolean attached = p.attach("pktj1");
        boolean opened = p.open(1);
        boolean bound = p.bind(1);
        boolean up = p.up(1, 0x0A000002, 0xC0000235, 0xC0000236);
        NetworkInterface n = new NetworkInterface(p.handle());
        n.refresh();
        int[] dns = n.getDnsServers();
        say("attach " + attached + " open " + opened + " bind " + bound + " up " + up + " name " + n.name
            + " address " + dotted(n.address) + " dns " + dns.length + " " + dotted(dns[0]) + " " + dotted(dns[1]));
        JProc.setGlobalRouteTable(2);
        JProc.addGlobalRoute(p.handle(), 0, 0, 1);
        say("routed");
        DatagramSocket s = new DatagramSocket();
        s.setSoTimeout(500);
        byte[] out = new byte[1200];
        for (int i = 0; i < out.length; i++) out[i] = (byte) (i * 11 + 5);
        byte[] in = new byte[2000];
        DatagramPacket back = new DatagramPacket(in, in.length);
        boolean echoed = false;
        for (int i = 0; i < 120 && !echoed; i++) {
            s.send(new DatagramPacket(out, out.length, InetAddress.getByName("10.0.0.1"), 9000));
            try {
                s.receive(back);
                echoed = back.getLength() == out.length;
                for (int k = 0; echoed && k < out.length; k++) echoed = in[k] == out[k];
            } catch (SocketTimeoutException e) {
                // the host is not there yet: send again
            }
        }
        n.refresh();
        say("echoed " + echoed + " from " + back.getAddress().getHostAddress() + " counted out "
            + (n.packetsSent() > 0) + " in " + (n.packetsReceived() > 0));
        say("down " + p.down(1) + " detach " + p.detach(1));
        say("done");
    }
}
