import java.io.*;
import java.net.*;
import java.util.*;

/**
 * URIs (parsing with the index of a fault, the components raw and decoded, the constructors'
 * quoting, normalize, resolve and relativize over RFC 2396's examples, equality and order), URLs
 * (parsing alone and against a context), the form encoding both ways, IPv6 and IPv4 address
 * kinds, socket permissions, file URLs of a temporary file, and HTTP against a server of this
 * program on the loopback address: lengths, chunks, redirects, errors, a posted body and basic
 * authentication.
 */
public class UrlOps {
    public static void main(String[] args) throws Exception {
        uriParsing();
        uriConstructors();
        uriResolution();
        uriOrder();
        urls();
        forms();
        addresses();
        permissions();
        files();
        http();
    }

    static String show(URI u) {
        return u + " scheme=" + u.getScheme() + " ssp=" + u.getRawSchemeSpecificPart() + " auth=" + u.getRawAuthority()
            + " user=" + u.getRawUserInfo() + " host=" + u.getHost() + " port=" + u.getPort() + " path=" + u.getRawPath()
            + " query=" + u.getRawQuery() + " frag=" + u.getRawFragment() + " abs=" + u.isAbsolute() + " opaque="
            + u.isOpaque() + " | " + u.getSchemeSpecificPart() + " " + u.getPath() + " " + u.getQuery() + " "
            + u.getFragment() + " " + u.getUserInfo();
    }

    static void uriParsing() {
        String[] texts = {
            "http://java.sun.com/j2se/1.3/", "docs/guide/collections/designfaq.html#28", "../../../demo/jfc/SwingSet2/src/SwingSet2.java",
            "file:///~/calendar", "mailto:java-net@java.sun.com", "news:comp.lang.java", "urn:isbn:096139210x",
            "http://user:pw@host.example.com:8080/a/b;p?q=1&r#frag", "http://[::1]:80/x", "http://[fe80::1%25eth0]/",
            "http://a_b.example/x", "http://1.2.3.4/", "http://1.2.3.256/", "http://host:/p", "//host/only",
            "", "#only", "?q", "a:b", "x/y:z", "http://h/a%20b?c%3Dd#e%23f", "http://h/%E2%82%AC", "s://h/\u00e9t\u00e9",
            ":x", "1x:y", "a b:c", "http:", "http://", "http://h/a b", "http://h/%zz", "http://h/%4", "http://[::1/",
            "http://h:12x/", "http://-h/", "http://h-/", "http://h.1a/", "s:#", "s:/#f", "//",
            "http://h?q#f", "foo://@h/", "foo://:90/", "mailto:a@b?subject=x y", "http://h/p?q r", "http://h/p#f#g",
            "http://u@[::ffff:1.2.3.4]:7/", "ftp://h/%C3%28", "HTTP://H.Example.COM/",
        };
        for (int i = 0; i < texts.length; i++) {
            try {
                System.out.println("uri " + show(new URI(texts[i])));
            } catch (URISyntaxException e) {
                System.out.println("uri bad [" + texts[i] + "] " + e.getIndex() + " " + e.getReason());
            }
        }
        try {
            URI.create("a b");
        } catch (IllegalArgumentException e) {
            System.out.println("create " + (e.getCause() instanceof URISyntaxException));
        }
        try {
            URI u = new URI("foo://a_b:7/");
            System.out.println("registry " + u.getHost() + " " + u.getRawAuthority());
            u.parseServerAuthority();
        } catch (URISyntaxException e) {
            System.out.println("server authority refused " + e.getIndex());
        }
    }

    static void uriConstructors() throws Exception {
        URI[] made = {
            new URI("http", "us er", "host", 8080, "/a b/%/\u00e9", "q=a b&c=%", "f g"),
            new URI("http", null, "::1", -1, "/", null, null),
            new URI("file", "", "/tmp/x y", null),
            new URI("http", "au th@h:1", "/p", "q", "f"),
            new URI("mailto", "a@b.c?subject=hi there", null),
            new URI("urn", "x:\u00e9#", "frag\u0001"),
            new URI(null, null, "rel/path", null, null),
            new URI("s", "host", null, null),
        };
        for (int i = 0; i < made.length; i++) System.out.println("made " + show(made[i]) + " ascii " + made[i].toASCIIString());
        try {
            new URI("http", "h", "relative", null);
        } catch (URISyntaxException e) {
            System.out.println("made bad " + e.getReason() + " " + e.getIndex());
        }
        URI u = new URI("s://h/\u00e9?\u00e8#\u00ea");
        System.out.println("ascii " + u.toASCIIString() + " " + u.toString());
    }

    static void uriResolution() throws Exception {
        URI base = new URI("http://a/b/c/d;p?q");
        String[] refs = {
            "g:h", "g", "./g", "g/", "/g", "//g", "?y", "g?y", "#s", "g#s", "g?y#s", ";x", "g;x", "g;x?y#s", ".",
            "./", "..", "../", "../g", "../..", "../../", "../../g", "../../../g", "../../../../g", "/./g", "/../g",
            "g.", ".g", "g..", "..g", "./../g", "./g/.", "g/./h", "g/../h", "g;x=1/./y", "g;x=1/../y", "g?y/./x",
            "g?y/../x", "g#s/./x", "g#s/../x", "http:g",
        };
        for (int i = 0; i < refs.length; i++) System.out.println("resolve " + refs[i] + " -> " + base.resolve(refs[i]));
        String[] paths = {"a/./b/../c", "/a//b/", "./a:b", "a/../../b", "/../a", "a/b/..", "a/..", ".", "/a/./b/."};
        for (int i = 0; i < paths.length; i++) System.out.println("normalize " + paths[i] + " -> " + new URI(paths[i]).normalize());
        String[][] pairs = {
            {"http://a/b/", "http://a/b/c/d"}, {"http://a/b", "http://a/b/c"}, {"http://a/b/", "http://x/b/c"},
            {"http://a/b/", "ftp://a/b/c"}, {"http://a/b/c", "http://a/b/c?q#f"}, {"mailto:a", "http://a/"},
            {"http://A/b/", "HTTP://A/b/c"},
        };
        for (int i = 0; i < pairs.length; i++)
            System.out.println("relativize " + pairs[i][1] + " by " + pairs[i][0] + " -> "
                               + new URI(pairs[i][0]).relativize(new URI(pairs[i][1])));
        System.out.println("url " + new URI("http://h:8/p?q#f").toURL());
        try {
            new URI("rel").toURL();
        } catch (IllegalArgumentException e) {
            System.out.println("url refused " + e.getMessage());
        }
    }

    static int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

    static void uriOrder() throws Exception {
        String[] texts = {"http://h/a%2f", "HTTP://H/a%2F", "http://h/a", "http://h/b", "http://u@h/a", "mailto:x",
                          "mailto:y", "a/b", "http://h:1/a", "http://h/a#f", "foo://reg_name/a", "foo://REG_NAME/a"};
        URI[] u = new URI[texts.length];
        for (int i = 0; i < texts.length; i++) u[i] = new URI(texts[i]);
        for (int i = 0; i < u.length; i++) {
            StringBuffer b = new StringBuffer("order " + texts[i] + ":");
            for (int k = 0; k < u.length; k++) {
                boolean eq = u[i].equals(u[k]);
                if (eq && u[i].hashCode() != u[k].hashCode()) b.append(" HASH-MISMATCH");
                b.append(' ').append(eq ? "=" : "").append(sign(u[i].compareTo(u[k])));
            }
            System.out.println(b);
        }
        Object[] sorted = (Object[]) u.clone();
        Arrays.sort(sorted);
        System.out.println("sorted " + Arrays.asList(sorted));
    }

    static String show(URL u) {
        return u + " proto=" + u.getProtocol() + " auth=" + u.getAuthority() + " user=" + u.getUserInfo() + " host="
            + u.getHost() + " port=" + u.getPort() + " default=" + u.getDefaultPort() + " path=" + u.getPath() + " query="
            + u.getQuery() + " file=" + u.getFile() + " ref=" + u.getRef();
    }

    static void urls() throws Exception {
        String[] specs = {
            "http://user:pw@host.example:8080/a/b.html?x=1#top", "HTTP://Host/", "http://host", "http://h:/p",
            "  http://h/trimmed  ", "url:http://h/x", "http://[::1]:8080/v6", "http://h/a?b?c#d#e", "file:/tmp/x",
            "file:///tmp/y", "file://host/z", "file:rel", "http://h/a b", "http:/path-only", "http:rel",
        };
        for (int i = 0; i < specs.length; i++) {
            try {
                System.out.println("url " + show(new URL(specs[i])));
            } catch (MalformedURLException e) {
                System.out.println("url bad [" + specs[i] + "] " + e.getMessage());
            }
        }
        String[] bad = {"nothing", "gopher2://h/", "http://h:-5/", "", "://h"};
        for (int i = 0; i < bad.length; i++) {
            try {
                System.out.println("url " + show(new URL(bad[i])));
            } catch (MalformedURLException e) {
                System.out.println("url bad [" + bad[i] + "] " + e.getMessage());
            }
        }
        try {
            new URL("http://h:x/");
        } catch (MalformedURLException e) {
            System.out.println("url bad port");
        }
        URL base = new URL("http://a/b/c/d;p?q#r");
        String[] refs = {"g", "./g", "g/", "/g", "//g", "?y", "g?y", "#s", "g#s", "", "..", "../", "../g", "../..",
                         "../../g", "../../../g", "g/./h", "g/../h", "/./g", "http:g", "http://x/y", "nosuch://x/y"};
        for (int i = 0; i < refs.length; i++) {
            try {
                System.out.println("context " + refs[i] + " -> " + show(new URL(base, refs[i])));
            } catch (MalformedURLException e) {
                System.out.println("context " + refs[i] + " bad " + e.getMessage());
            }
        }
        System.out.println("parts " + show(new URL("http", "h", 81, "/f?q#r")) + " | " + show(new URL("http", "::1", "/f")));
        try {
            new URL("http", "h", -7, "/");
        } catch (MalformedURLException e) {
            System.out.println("parts bad " + e.getMessage());
        }
        URL a = new URL("http://H/p#x"), b = new URL("http://h:80/p#y"), c = new URL("http://h/p#x");
        System.out.println("same " + a.sameFile(b) + " " + a.equals(b) + " " + a.equals(c) + " " + (a.hashCode() == c.hashCode())
                           + " " + new URL("http://h/p").equals(new URL("http://h/q")));
        System.out.println("uri of url " + new URL("http://h/a%20b").getPath());
    }

    static void forms() throws Exception {
        String[] texts = {"plain", "a b+c", "x=1&y=2", "\u00e9t\u00e9 \u20ac", "*-._~!'()", "/?#[]@", "\u0000\u007f", ""};
        for (int i = 0; i < texts.length; i++) {
            String e = URLEncoder.encode(texts[i], "UTF-8");
            String l = URLEncoder.encode(texts[i], "ISO-8859-1");
            System.out.println("form " + e + " " + l + " back " + URLDecoder.decode(e, "UTF-8").equals(texts[i]));
        }
        String[] bad = {"%", "%4", "%zz", "a%2"};
        for (int i = 0; i < bad.length; i++) {
            try {
                System.out.println("decode " + URLDecoder.decode(bad[i], "UTF-8"));
            } catch (IllegalArgumentException e) {
                System.out.println("decode bad " + bad[i]);
            }
        }
        System.out.println("decode " + URLDecoder.decode("%41%42+%c3%a9%2B", "UTF-8"));
        try {
            URLEncoder.encode("x", "no-such-charset");
        } catch (UnsupportedEncodingException e) {
            System.out.println("encode unsupported");
        }
    }

    static void addresses() throws Exception {
        String[] names = {"::1", "::", "fe80::1", "ff02::1", "ff0e::2", "ff05::3", "ff08::4", "ff01::5", "fec0::1",
                          "::ffff:10.0.0.1", "::10.0.0.1", "1:2:3:4:5:6:7:8", "[2001:db8::7]", "1:2:3:4:5:6:7::",
                          "224.0.0.1", "224.1.2.3", "239.255.0.1", "239.193.0.1", "238.0.0.1", "10.0.0.1"};
        for (int i = 0; i < names.length; i++) {
            InetAddress a = InetAddress.getByName(names[i]);
            System.out.println("inet " + names[i] + " " + a.getClass().getName() + " " + a + " " + a.getAddress().length
                               + " mc " + a.isMulticastAddress() + " any " + a.isAnyLocalAddress() + " loop "
                               + a.isLoopbackAddress() + " link " + a.isLinkLocalAddress() + " site " + a.isSiteLocalAddress()
                               + " g" + a.isMCGlobal() + " n" + a.isMCNodeLocal() + " l" + a.isMCLinkLocal() + " s"
                               + a.isMCSiteLocal() + " o" + a.isMCOrgLocal()
                               + (a instanceof Inet6Address ? " compat " + ((Inet6Address) a).isIPv4CompatibleAddress() : ""));
        }
        String[] bad = {"1::2::3", ":1::", "1:2:3:4:5:6:7:8:9", "12345::", "::1.2.3", "[::1", "1:2"};
        for (int i = 0; i < bad.length; i++) {
            try {
                System.out.println("inet " + bad[i] + " taken " + InetAddress.getByName(bad[i]));
            } catch (UnknownHostException e) {
                System.out.println("inet " + bad[i] + " unknown");
            }
        }
        byte[] v6 = new byte[16];
        v6[15] = 1;
        InetAddress x = InetAddress.getByAddress("six", v6), y = InetAddress.getByName("::1");
        System.out.println("by address " + x + " equal " + x.equals(y) + " hash " + (x.hashCode() == y.hashCode())
                           + " four " + InetAddress.getByAddress(new byte[] {1, 2, 3, 4}).getClass().getName());
        try {
            InetAddress.getByAddress(new byte[5]);
        } catch (UnknownHostException e) {
            System.out.println("by address refused " + e.getMessage());
        }
    }

    static void permissions() {
        String[][] cases = {
            {"*.example.com:80-90", "connect", "www.example.com:85", "connect"},
            {"*.example.com:80-90", "connect", "www.example.com:91", "connect"},
            {"*.example.com", "connect,accept", "a.b.example.com:1", "accept"},
            {"host:8080", "connect", "host:8080", "resolve"},
            {"host:8080", "resolve", "host:8080", "connect"},
            {"*", "listen", "x:1024-", "listen"},
            {"host:-1023", "connect", "host:80", "connect"},
            {"host:1024-", "connect", "host:80", "connect"},
            {"Host", "CONNECT", "host", "connect"},
        };
        for (int i = 0; i < cases.length; i++) {
            SocketPermission p = new SocketPermission(cases[i][0], cases[i][1]);
            SocketPermission q = new SocketPermission(cases[i][2], cases[i][3]);
            System.out.println("permission " + cases[i][0] + " " + p.getActions() + " implies " + cases[i][2] + " "
                               + q.getActions() + ": " + p.implies(q));
        }
        try {
            new SocketPermission("host", "fly");
        } catch (IllegalArgumentException e) {
            System.out.println("permission refused");
        }
        System.out.println("net permission " + new NetPermission("a.*").implies(new NetPermission("a.b")));
    }

    static void files() throws Exception {
        File f = File.createTempFile("url", ".txt");
        try {
            FileOutputStream out = new FileOutputStream(f);
            out.write("line one\nline two\n".getBytes("UTF-8"));
            out.close();
            URL u = f.toURL();
            URI i = f.toURI();
            System.out.println("file url " + u.getProtocol() + " " + u.getPath().equals(f.getAbsolutePath()) + " uri "
                               + i.getScheme() + " " + new File(i).equals(f.getAbsoluteFile()));
            URLConnection c = u.openConnection();
            System.out.println("file type " + c.getContentType() + " length " + c.getContentLength());
            BufferedReader r = new BufferedReader(new InputStreamReader(c.getInputStream(), "UTF-8"));
            for (String l; (l = r.readLine()) != null;) System.out.println("file read " + l);
            r.close();
            try {
                new URL(u, "no-such-file-here.txt").openStream();
            } catch (FileNotFoundException e) {
                System.out.println("file missing");
            }
        } finally {
            f.delete();
        }
        String[] bad = {"http://h/x", "file:rel", "file://h/x", "file:/x?q", "file:/x#f", "urn:x"};
        for (int k = 0; k < bad.length; k++) {
            try {
                new File(new URI(bad[k]));
            } catch (IllegalArgumentException e) {
                System.out.println("file of " + bad[k] + ": " + e.getMessage());
            }
        }
        System.out.println("guess " + URLConnection.guessContentTypeFromName("a/b.html") + " "
                           + URLConnection.guessContentTypeFromName("x.gif") + " "
                           + URLConnection.guessContentTypeFromStream(new ByteArrayInputStream("GIF89a....".getBytes())) + " "
                           + URLConnection.guessContentTypeFromStream(new ByteArrayInputStream(new byte[] {(byte) 0x89, 'P', 'N', 'G', 13, 10, 26, 10})));
    }

    /** Request lines and chosen fields the server saw, for the client to print in order. */
    static final List seen = Collections.synchronizedList(new ArrayList());

    static String readLine(InputStream in) throws IOException {
        StringBuffer b = new StringBuffer();
        for (int c; (c = in.read()) >= 0 && c != '\n';)
            if (c != '\r') b.append((char) c);
        return b.toString();
    }

    static void serve(Socket s, int port) throws IOException {
        InputStream in = new BufferedInputStream(s.getInputStream());
        String request = readLine(in);
        Map fields = new HashMap();
        for (String l; (l = readLine(in)).length() > 0;) {
            int colon = l.indexOf(':');
            fields.put(l.substring(0, colon).trim().toLowerCase(), l.substring(colon + 1).trim());
        }
        int length = fields.containsKey("content-length") ? Integer.parseInt((String) fields.get("content-length")) : 0;
        byte[] body = new byte[length];
        for (int n = 0; n < length;) n += in.read(body, n, length - n);
        seen.add("  saw " + request + " host " + ("127.0.0.1:" + port).equals(fields.get("host")) + " x " + fields.get("x-test")
                 + (length > 0 ? " type " + fields.get("content-type") + " body " + new String(body, "UTF-8") : ""));
        String path = request.split(" ")[1];
        OutputStream out = s.getOutputStream();
        String head;
        byte[] content;
        if (path.startsWith("/plain")) {
            content = "plain text\n".getBytes();
            head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nX-Multi: one\r\nX-Multi: two\r\nContent-Length: " + content.length + "\r\n";
        } else if (path.equals("/chunked")) {
            content = "5\r\nhello\r\n7;ext=1\r\n, world\r\n0\r\nTrailer: x\r\n\r\n".getBytes();
            head = "HTTP/1.1 200 Fine\r\nTransfer-Encoding: chunked\r\nContent-Type: text/plain; charset=utf-8\r\n";
        } else if (path.equals("/redirect")) {
            content = new byte[0];
            head = "HTTP/1.1 302 Found\r\nLocation: /plain?from=redirect\r\nContent-Length: 0\r\n";
        } else if (path.equals("/missing")) {
            content = "not here".getBytes();
            head = "HTTP/1.1 404 Not Found\r\nContent-Length: 8\r\n";
        } else if (path.equals("/broken")) {
            content = "oops".getBytes();
            head = "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n";
        } else if (path.equals("/post")) {
            content = ("got " + length).getBytes();
            head = "HTTP/1.1 201 Created\r\nContent-Length: " + content.length + "\r\n";
        } else if (path.equals("/auth")) {
            String a = (String) fields.get("authorization");
            if ("Basic dXNlcjpzZWNyZXQ=".equals(a)) {
                content = "welcome".getBytes();
                head = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n";
            } else {
                content = "who".getBytes();
                head = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"handset\"\r\nContent-Length: 3\r\n";
            }
        } else {
            content = "eof body".getBytes();
            head = "HTTP/1.0 200 OK\r\n";
        }
        out.write((head + "Connection: close\r\n\r\n").getBytes());
        out.write(content);
        out.flush();
        s.close();
    }

    static String slurp(InputStream in) throws IOException {
        if (in == null) return "null";
        ByteArrayOutputStream b = new ByteArrayOutputStream();
        byte[] buf = new byte[7];
        for (int n; (n = in.read(buf)) > 0;) b.write(buf, 0, n);
        in.close();
        return new String(b.toByteArray(), "UTF-8").replace('\n', '|');
    }

    static void printSeen() {
        synchronized (seen) {
            for (Iterator i = seen.iterator(); i.hasNext();) System.out.println(i.next());
            seen.clear();
        }
    }

    static void http() throws Exception {
        final ServerSocket server = new ServerSocket(0, 50, InetAddress.getByName("127.0.0.1"));
        final int port = server.getLocalPort();
        Thread t = new Thread() {
            public void run() {
                try {
                    for (;;) serve(server.accept(), port);
                } catch (IOException e) {
                    // closed at the end
                }
            }
        };
        t.setDaemon(true);
        t.start();
        String base = "http://127.0.0.1:" + port;
        Authenticator.setDefault(new Authenticator() {
            protected PasswordAuthentication getPasswordAuthentication() {
                seen.add("  asked for " + getRequestingPrompt() + " port " + (getRequestingPort() == port));
                return new PasswordAuthentication("user", "secret".toCharArray());
            }
        });
        String[] paths = {"/plain", "/chunked", "/redirect", "/missing", "/broken", "/auth", "/eof"};
        for (int i = 0; i < paths.length; i++) {
            HttpURLConnection c = (HttpURLConnection) new URL(base + paths[i]).openConnection();
            c.setRequestProperty("X-Test", "v" + i);
            String body;
            try {
                body = slurp(c.getInputStream());
            } catch (FileNotFoundException e) {
                body = "not found " + e.getMessage().equals(base + paths[i]) + " error " + slurp(c.getErrorStream());
            } catch (IOException e) {
                body = "failed " + e.getMessage().replaceAll("[0-9]{4,5}", "PORT") + " error " + slurp(c.getErrorStream());
            }
            printSeen();
            System.out.println("http " + paths[i] + " " + c.getResponseCode() + " " + c.getResponseMessage() + " type "
                               + c.getContentType() + " length " + c.getContentLength() + " body " + body + " multi "
                               + c.getHeaderField("x-multi") + " key1 " + c.getHeaderFieldKey(1) + " url "
                               + c.getURL().getFile());
            c.disconnect();
        }
        HttpURLConnection post = (HttpURLConnection) new URL(base + "/post").openConnection();
        post.setDoOutput(true);
        OutputStream out = post.getOutputStream();
        out.write("name=value&x=%C3%A9".getBytes());
        out.close();
        System.out.println("post " + post.getRequestMethod() + " " + post.getResponseCode() + " " + slurp(post.getInputStream()));
        printSeen();
        HttpURLConnection head = (HttpURLConnection) new URL(base + "/plain").openConnection();
        head.setRequestMethod("HEAD");
        System.out.println("head " + head.getResponseCode() + " " + head.getContentLength() + " " + slurp(head.getInputStream()));
        printSeen();
        HttpURLConnection stay = (HttpURLConnection) new URL(base + "/redirect").openConnection();
        stay.setInstanceFollowRedirects(false);
        System.out.println("no follow " + stay.getResponseCode() + " " + stay.getHeaderField("Location"));
        printSeen();
        HttpURLConnection m = (HttpURLConnection) new URL(base + "/plain").openConnection();
        try {
            m.setRequestMethod("FLY");
        } catch (ProtocolException e) {
            System.out.println("method refused " + e.getMessage());
        }
        try {
            m.setRequestProperty("X-Bad", "a\r\nInjected: yes");
            System.out.println("header taken");
        } catch (IllegalArgumentException e) {
            System.out.println("header refused");
        }
        m.getInputStream().close();
        try {
            m.setRequestProperty("X-Late", "1");
        } catch (IllegalStateException e) {
            System.out.println("late " + e.getMessage());
        }
        printSeen();
        server.close();
    }
}
