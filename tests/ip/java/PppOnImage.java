import com.veltra.jproc.JProc;
import com.veltra.net.NetworkInterface;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.DatagramPacket;
import java.net.DatagramSocket;
import java.net.ServerSocket;
import java.net.Socket;
import javax.comm.CommPortIdentifier;
import javax.comm.SerialPort;

/**
 * Run from the application table of the booted image with UART 2 on a host pty where a PPP peer
 * plays the network: the program opens "COM2" through javax.comm, attaches PPP to it, reads the
 * link's state before and after the open, makes the link the default route and answers the
 * peer's Linux with UDP and TCP echo servers on port 7. Each result is one line "ppp: ...".
 */
public class PppOnImage {
    static volatile int udpEchoed, tcpEchoed;

    static void say(String s) {
        System.out.println("ppp: " + s);
    }

    static String dotted(int a) {
        return ((a >>> 24) & 255) + "." + ((a >>> 16) & 255) + "." + ((a >>> 8) & 255) + "." + (a & 255);
    }

    static String state(NetworkInterface n) {
        return n.pppLocalAddress() + " " + n.pppPeerAddress() + " " + n.lcpState() + " " + n.ipcpState() + " "
               + n.linkMtu() + " " + n.openMru() + " " + n.pppPhase();
    }

    public static void main(String[] args) {
        try {
            run();
        } catch (Throwable t) {
            say("failed " + t);
        }
    }

    static void echoServers() throws Exception {
        final DatagramSocket u = new DatagramSocket(7);
        final ServerSocket t = new ServerSocket(7);
        new Thread() {
            public void run() {
                try {
                    byte[] b = new byte[2000];
                    DatagramPacket p = new DatagramPacket(b, b.length);
                    u.receive(p);
                    u.send(new DatagramPacket(b, p.getLength(), p.getAddress(), p.getPort()));
                    udpEchoed = p.getLength();
                } catch (Exception e) {
                    say("udp echo failed " + e);
                }
            }
        }.start();
        new Thread() {
            public void run() {
                try {
                    Socket s = t.accept();
                    InputStream in = s.getInputStream();
                    OutputStream out = s.getOutputStream();
                    byte[] b = new byte[1500];
                    int n, total = 0;
                    while ((n = in.read(b)) > 0) {
                        out.write(b, 0, n);
                        total += n;
                    }
                    s.close();
                    tcpEchoed = total;
                } catch (Exception e) {
                    say("tcp echo failed " + e);
                }
            }
        }.start();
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
        SerialPort port = (SerialPort) id.open("PppOnImage", 1000);
        port.enableReceiveTimeout(100); // the link's reader looks up between frames
        int record = NetworkInterface.attachPPP(port);
        NetworkInterface ppp = new NetworkInterface(record);
        say("attached " + (record != 0) + " " + ppp.name);
        say("before open " + state(ppp));
        try {
            NetworkInterface.attachSLIP(new Object());
        } catch (InternalError e) {
            say("slip on an object: " + e.getMessage());
        }
        JProc.setGlobalRouteTable(2);
        JProc.addGlobalRoute(record, 0, 0, 1);
        echoServers();
        say("open " + ppp.openPPP(0, 0, 1500, 0, null, null) + " again " + ppp.openPPP(0, 0, 1500, 0, null, null));
        for (int i = 0; i < 600 && ppp.ipcpState() != NetworkInterface.STATE_OPENED; i++) Thread.sleep(100);
        ppp.refresh();
        int[] dns = ppp.getDnsServers();
        say("up " + dotted(ppp.pppLocalAddress()) + " peer " + dotted(ppp.pppPeerAddress()) + " lcp "
            + ppp.lcpState() + " ipcp " + ppp.ipcpState() + " phase " + ppp.pppPhase() + " mru " + ppp.openMru()
            + " address " + dotted(ppp.address) + " dns " + dns.length + " " + (dns.length > 0 ? dotted(dns[0]) : ""));
        for (int i = 0; i < 600 && (udpEchoed == 0 || tcpEchoed == 0); i++) Thread.sleep(100);
        say("echoed udp " + udpEchoed + " tcp " + tcpEchoed + " counted in " + (ppp.packetsReceived() > 0)
            + " out " + (ppp.packetsSent() > 0) + " bytes " + (ppp.bytesReceived() > 20000));
        say("done");
    }
}
