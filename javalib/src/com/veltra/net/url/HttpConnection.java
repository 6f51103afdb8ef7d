package com.veltra.net.url;

import java.io.BufferedInputStream;
import java.io.BufferedOutputStream;
import java.io.ByteArrayOutputStream;
import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.net.Authenticator;
import java.net.HttpURLConnection;
import java.net.InetAddress;
import java.net.PasswordAuthentication;
import java.net.ProtocolException;
import java.net.Socket;
import java.net.URL;
import java.util.Iterator;
import java.util.List;
import java.util.Map;

/**
 * HTTP/1.1 over one TCP connection per request ("Connection: close"), through the proxy of the
 * "http.proxyHost" and "http.proxyPort" properties when set. A request body is held until the
 * response is asked for, then sent with its length. Redirects within http are followed (at
 * most 20), and a 401 with basic authentication asks the Authenticator once.
 */
final class HttpConnection extends HttpURLConnection {
    private static final int MAX_REDIRECTS = 20;
    private Socket socket;
    private InputStream body;
    private InputStream errorBody;
    private ByteArrayOutputStream output;
    private final HeaderList headers = new HeaderList();
    private boolean responded;
    private IOException failure;
    private String proxyHost;
    private int proxyPort;
    private String authorization;

    HttpConnection(URL u) {
        super(u);
    }

    private static void checkHeader(String s) {
        if (s == null) return;
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            if (c == '\r' || c == '\n') throw new IllegalArgumentException("Illegal character(s) in message header value: " + s);
        }
    }

    public void setRequestProperty(String key, String value) {
        checkHeader(key);
        checkHeader(value);
        super.setRequestProperty(key, value);
    }

    public void addRequestProperty(String key, String value) {
        checkHeader(key);
        checkHeader(value);
        super.addRequestProperty(key, value);
    }

    public void connect() throws IOException {
        if (connected) return;
        proxyHost = System.getProperty("http.proxyHost");
        if (proxyHost != null && proxyHost.length() == 0) proxyHost = null;
        proxyPort = Integer.getInteger("http.proxyPort", 80).intValue();
        String host = url.getHost();
        if (host.startsWith("[")) host = host.substring(1, host.length() - 1);
        int port = url.getPort() != -1 ? url.getPort() : 80;
        socket = proxyHost != null ? new Socket(proxyHost, proxyPort) : new Socket(host, port);
        connected = true;
    }

    public boolean usingProxy() { return proxyHost != null; }

    public void disconnect() {
        try {
            if (socket != null) socket.close();
        } catch (IOException e) {
            // closing anyway
        }
        socket = null;
    }

    public OutputStream getOutputStream() throws IOException {
        if (!doOutput)
            throw new ProtocolException("cannot write to a URLConnection if doOutput=false - call setDoOutput(true)");
        if (responded) throw new ProtocolException("Cannot write output after reading input.");
        if (method.equals("GET")) method = "POST";
        if (!method.equals("POST") && !method.equals("PUT"))
            throw new ProtocolException("HTTP method " + method + " doesn't support output");
        connect();
        if (output == null) output = new ByteArrayOutputStream();
        return output;
    }

    /** The request target: the path and query (the whole URL to a proxy), unsafe bytes escaped. */
    private String target() {
        String file = url.getFile();
        if (file.length() == 0) file = "/";
        String t = proxyHost != null ? url.getProtocol() + "://" + url.getAuthority() + file : file;
        StringBuffer b = new StringBuffer(t.length());
        byte[] bytes;
        try {
            bytes = t.getBytes("UTF-8");
        } catch (java.io.UnsupportedEncodingException e) {
            throw new InternalError("UTF-8");
        }
        for (int i = 0; i < bytes.length; i++) {
            int v = bytes[i] & 255;
            if (v <= 0x20 || v >= 0x7f) {
                b.append('%').append(Character.forDigit(v >> 4, 16)).append(Character.forDigit(v & 15, 16));
            } else {
                b.append((char) v);
            }
        }
        return b.toString();
    }

    private void sendRequest() throws IOException {
        StringBuffer r = new StringBuffer();
        r.append(method).append(' ').append(target()).append(" HTTP/1.1\r\n");
        Map props = requestProperties();
        String hostField = url.getHost() + (url.getPort() != -1 && url.getPort() != 80 ? ":" + url.getPort() : "");
        field(r, props, "User-Agent", "Java/" + System.getProperty("java.version", "1.4"));
        field(r, props, "Host", hostField);
        field(r, props, "Accept", "text/html, image/gif, image/jpeg, *; q=.2, */*; q=.2");
        if (ifModifiedSince != 0) field(r, props, "If-Modified-Since", HttpDate.format(ifModifiedSince));
        if (authorization != null) field(r, props, "Authorization", authorization);
        if (output != null) {
            field(r, props, "Content-Type", "application/x-www-form-urlencoded");
            r.append("Content-Length: ").append(output.size()).append("\r\n");
        }
        for (Iterator i = props.entrySet().iterator(); i.hasNext();) {
            Map.Entry e = (Map.Entry) i.next();
            String key = (String) e.getKey();
            if (key.equalsIgnoreCase("Content-Length") || key.equalsIgnoreCase("Connection")) continue;
            List values = (List) e.getValue();
            for (int k = values.size() - 1; k >= 0; k--) {
                Object v = values.get(k);
                r.append(key).append(": ").append(v == null ? "" : v.toString()).append("\r\n");
            }
        }
        r.append("Connection: close\r\n\r\n");
        OutputStream out = new BufferedOutputStream(socket.getOutputStream());
        out.write(r.toString().getBytes("ISO-8859-1"));
        if (output != null) output.writeTo(out);
        out.flush();
    }

    /** A default field, unless the program set that field itself. */
    private static void field(StringBuffer r, Map props, String key, String value) {
        for (Iterator i = props.keySet().iterator(); i.hasNext();)
            if (((String) i.next()).equalsIgnoreCase(key)) return;
        r.append(key).append(": ").append(value).append("\r\n");
    }

    private void readResponse(InputStream in) throws IOException {
        for (;;) {
            headers.clear();
            String status = BodyInputStream.readLine(in, 65536);
            if (status == null) throw new IOException("Unexpected end of file from server");
            if (!status.startsWith("HTTP/")) throw new IOException("Invalid Http response");
            headers.add(null, status);
            String l;
            String key = null;
            StringBuffer value = null;
            while ((l = BodyInputStream.readLine(in, 65536)) != null && l.length() > 0) {
                if ((l.charAt(0) == ' ' || l.charAt(0) == '\t') && key != null) {
                    value.append(' ').append(l.trim());
                    continue;
                }
                if (key != null) headers.add(key, value.toString());
                int colon = l.indexOf(':');
                key = colon < 0 ? l.trim() : l.substring(0, colon).trim();
                value = new StringBuffer(colon < 0 ? "" : l.substring(colon + 1).trim());
                if (headers.size() > 1000) throw new IOException("too many header fields");
            }
            if (key != null) headers.add(key, value.toString());
            if (statusCode(status) != 100) return;
        }
    }

    private static int statusCode(String status) {
        int sp = status.indexOf(' ');
        if (sp < 0 || sp + 4 > status.length()) return -1;
        try {
            return Integer.parseInt(status.substring(sp + 1, sp + 4));
        } catch (NumberFormatException e) {
            return -1;
        }
    }

    private InputStream exchange() throws IOException {
        connect();
        sendRequest();
        InputStream in = new BufferedInputStream(socket.getInputStream());
        readResponse(in);
        int code = statusCode(headers.value(0));
        String te = headers.get("Transfer-Encoding");
        boolean chunked = te != null && te.toLowerCase().indexOf("chunked") >= 0;
        long length = -1;
        String cl = headers.get("Content-Length");
        if (cl != null) {
            try {
                length = Long.parseLong(cl.trim());
            } catch (NumberFormatException e) {
                length = -1;
            }
        }
        if (method.equals("HEAD") || code == 204 || code == 304 || (code >= 100 && code < 200)) length = 0;
        return new BodyInputStream(in, chunked && length != 0 ? -1 : length, chunked && length != 0);
    }

    private void respond() throws IOException {
        if (responded) {
            if (failure != null) throw failure;
            return;
        }
        responded = true;
        try {
            boolean asked = false;
            for (int redirects = 0;; redirects++) {
                InputStream in = exchange();
                int code = statusCode(headers.value(0));
                if (code == HTTP_UNAUTHORIZED && !asked && askPassword()) {
                    asked = true;
                    in.close();
                    reset();
                    continue;
                }
                String location = headers.get("Location");
                if (instanceFollowRedirects && code >= 300 && code <= 307 && code != 304 && code != 305
                    && location != null) {
                    URL next = new URL(url, location);
                    if (!next.getProtocol().equals("http")) {
                        body = in;
                        return;
                    }
                    if (redirects >= MAX_REDIRECTS)
                        throw new ProtocolException("Server redirected too many  times (" + MAX_REDIRECTS + ")");
                    in.close();
                    reset();
                    if (code != 307 && !method.equals("HEAD")) {
                        method = "GET";
                        output = null;
                    }
                    url = next;
                    authorization = null;
                    continue;
                }
                body = in;
                return;
            }
        } catch (IOException e) {
            failure = e;
            throw e;
        }
    }

    private void reset() {
        disconnect();
        connected = false;
    }

    private boolean askPassword() {
        String challenge = headers.get("WWW-Authenticate");
        if (challenge == null || !challenge.regionMatches(true, 0, "basic", 0, 5)) return false;
        String realm = "";
        int r = challenge.toLowerCase().indexOf("realm=");
        if (r >= 0) {
            realm = challenge.substring(r + 6).trim();
            if (realm.startsWith("\"")) {
                int end = realm.indexOf('"', 1);
                realm = end > 0 ? realm.substring(1, end) : realm.substring(1);
            }
        }
        InetAddress addr = null;
        try {
            addr = InetAddress.getByName(url.getHost());
        } catch (IOException e) {
            // asked by name alone
        }
        int port = url.getPort() != -1 ? url.getPort() : 80;
        PasswordAuthentication pa = Authenticator.requestPasswordAuthentication(url.getHost(), addr, port, "http",
                                                                                realm, "basic");
        if (pa == null) return false;
        char[] pw = pa.getPassword();
        try {
            authorization = "Basic " + Base64.encode((pa.getUserName() + ":" + new String(pw)).getBytes("ISO-8859-1"));
        } catch (java.io.UnsupportedEncodingException e) {
            return false;
        }
        return true;
    }

    public InputStream getInputStream() throws IOException {
        if (!doInput) throw new ProtocolException("Cannot read from URLConnection if doInput=false (call setDoInput(true))");
        respond();
        int code = statusCode(headers.value(0));
        if (code >= 400) {
            errorBody = body;
            if (code == 404 || code == 410) throw new FileNotFoundException(url.toString());
            throw new IOException("Server returned HTTP response code: " + code + " for URL: " + url.toString());
        }
        return body;
    }

    public InputStream getErrorStream() {
        return errorBody;
    }

    private boolean quietly() {
        try {
            respond();
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    public int getResponseCode() throws IOException {
        if (responseCode != -1) return responseCode;
        respond();
        String status = headers.value(0);
        int code = statusCode(status);
        if (code < 0) return -1;
        responseCode = code;
        int sp = status.indexOf(' ');
        responseMessage = status.length() > sp + 5 ? status.substring(sp + 5) : "";
        return responseCode;
    }

    public String getHeaderField(String name) { return quietly() ? headers.get(name) : null; }
    public String getHeaderField(int n) { return quietly() ? headers.value(n) : null; }
    public String getHeaderFieldKey(int n) { return quietly() ? headers.key(n) : null; }

    public Map getHeaderFields() {
        if (!quietly()) return java.util.Collections.EMPTY_MAP;
        return headers.map();
    }
}
