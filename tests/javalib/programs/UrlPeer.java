import java.io.*;
import java.net.*;
import java.util.zip.CRC32;

/**
 * URLs against a server that is not ours: for each URL of the arguments, the response code, the
 * length field, the bytes read and their CRC-32; "post URL TEXT" sends the text as a form body.
 */
public class UrlPeer {
    public static void main(String[] args) throws Exception {
        for (int i = 0; i < args.length; i++) {
            if (args[i].equals("post")) {
                HttpURLConnection c = (HttpURLConnection) new URL(args[i + 1]).openConnection();
                c.setDoOutput(true);
                c.setRequestProperty("Content-Type", "text/plain; charset=utf-8");
                OutputStream out = c.getOutputStream();
                out.write(args[i + 2].getBytes("UTF-8"));
                out.close();
                print(args[i + 1], c);
                i += 2;
                continue;
            }
            print(args[i], (HttpURLConnection) new URL(args[i]).openConnection());
        }
    }

    static void print(String url, HttpURLConnection c) throws IOException {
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
        System.out.println(url + " " + c.getResponseCode() + " " + c.getHeaderField("Content-Length") + " " + n + " "
                           + Long.toHexString(crc.getValue()) + " " + c.getContentType());
    }
}
