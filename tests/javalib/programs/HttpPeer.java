import com.veltra.svc.klvn.WSPRequest;
import java.io.IOException;
import java.net.Socket;
import java.util.zip.CRC32;

/**
 * Run from the application table of the booted image against a web server on the host's side of
 * the USB Ethernet link: requests through the browser suite's HTTP layer (WSPRequest), each
 * printed as a line "http: NAME status S ended E bytes N crc C error X headers H".
 */
public class HttpPeer {
    static final String BASE = "http://192.168.254.2:7010/";

    public static void main(String[] args) throws Exception {
        for (int i = 0;; i++) {
            try {
                new Socket("192.168.254.2", 7010).close();
                break;
            } catch (IOException e) {
                if (i == 240) throw e;
                Thread.sleep(500); // the link comes up after the boot
            }
        }
        byte[] body = new byte[3000];
        for (int i = 0; i < body.length; i++)
            body[i] = (byte) (i * 7 + 3);
        run("small", new WSPRequest(BASE + "small.txt", 0, null, null), "GET",
            new String[] {"Accept", "Accept", "X-Wap-Profile"},
            new String[] {"text/plain", "*/*", "http://profile.example/phone.xml"});
        run("chunked", new WSPRequest(BASE + "chunked", 0, null, null), "GET", null, null);
        run("echo", new WSPRequest(BASE + "echo", 1, body, null), "POST",
            new String[] {"Content-Type"}, new String[] {"application/octet-stream"});
        run("head", new WSPRequest(BASE + "small.txt", 0, null, null), "HEAD", null, null);
        run("missing", new WSPRequest(BASE + "missing", 0, null, null), "GET", null, null);
        // Cancelled from its first piece of data: nothing follows, and the request is gone.
        CancelledOnData c = new CancelledOnData(BASE + "chunked");
        boolean started = c.start("GET", null, null);
        System.out.println("http: cancelled started " + started + " calls " + c.calls() + " ended " + c.ended()
                           + " native " + c.nativeRequest());
        c.cancel();
        System.out.println("http: done");
    }

    static class CancelledOnData extends WSPRequest {
        CancelledOnData(String url) {
            super(url, 0, null, null);
        }

        public void wspResponseData(com.veltra.svc.klvn.NativeBuffer data) {
            super.wspResponseData(data);
            cancel();
        }
    }

    static void run(String name, WSPRequest r, String method, String[] names, String[] values) {
        boolean started = r.start(method, names, values);
        byte[] data = r.errorCode() >= 0 ? r.errorBody() : r.data();
        CRC32 crc = new CRC32();
        if (data != null) crc.update(data, 0, data.length);
        String headers = r.headers();
        System.out.println("http: " + name + " started " + started + " status " + r.status() + " ended " + r.ended()
                           + " bytes " + (data == null ? -1 : data.length) + " crc " + Long.toHexString(crc.getValue())
                           + " error " + r.errorCode() + " type "
                           + (headers != null && headers.indexOf("Content-Type: text/plain\r\n") >= 0));
        r.cancel();
    }
}
