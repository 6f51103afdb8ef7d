import java.io.*;
import java.net.*;
import java.util.zip.CRC32;

/**
 * Run from the application table of the booted image against a web server on the host's side of
 * the USB Ethernet link: for each path, the response code, the length field, the bytes read and
 * their CRC-32 and the type, as lines beginning "url: "; then a form body posted.
 */
public class UrlPeer {
    static final String BASE = "http://192.168.254.2:7008/";
    static final String[] PATHS = {"small.txt", "empty.bin", "big.bin", "nothing-here", "moved", "chunked"};

    public static void main(String[] args) throws Exception {
        for (int i = 0;; i++) {
            try {
                new Socket("192.168.254.2", 7008).close();
                break;
            } catch (IOException e) {
                if (i == 240) throw e;
                Thread.sleep(500); // the link comes up after the boot
            }
        }
        for (int i = 0; i < PATHS.length; i++)
            print(PATHS[i], (HttpURLConnection) new URL(BASE + PATHS[i]).openConnection());
        HttpURLConnection c = (HttpURLConnection) new URL(BASE + "form").openConnection();
        c.setDoOutput(true);
        c.setRequestProperty("Content-Type", "text/plain; charset=utf-8");
        OutputStream out = c.getOutputStream();
        out.write("n\u00e4me=v\u00e4lue & more".getBytes("UTF-8"));
        out.close();
        print("form", c);
        StringBuffer names = new StringBuffer();
        for (java.util.Enumeration e = NetworkInterface.getNetworkInterfaces(); e != null && e.hasMoreElements();) {
            NetworkInterface n = (NetworkInterface) e.nextElement();
            names.append(' ').append(n.getName());
            for (java.util.Enumeration a = n.getInetAddresses(); a.hasMoreElements();)
                names.append(' ').append(((InetAddress) a.nextElement()).getHostAddress());
        }
        InetAddress own = InetAddress.getByName("192.168.254.1");
        NetworkInterface mine = NetworkInterface.getByInetAddress(own);
        System.out.println("url: interfaces" + names + " own " + (mine != null && mine.equals(NetworkInterface.getByName(mine.getName()))));
        System.out.println("url: done");
    }

    static void print(String path, HttpURLConnection c) throws IOException {
        InputStream in;
        try {
            in = c.getInputStream();
        } catch (IOException e) {
            in = c.getErrorStream();
        }
        CRC32 crc = new CRC32();
        long n = 0;
        if (in != null) {
            byte[] buf = new byte[4093];
            for (int r; (r = in.read(buf)) > 0;) {
                crc.update(buf, 0, r);
                n += r;
            }
            in.close();
        }
        System.out.println("url: " + path + " " + c.getResponseCode() + " " + c.getHeaderField("Content-Length") + " "
                           + n + " " + Long.toHexString(crc.getValue()) + " " + c.getContentType() + " "
                           + c.getURL().getPath());
    }
}
