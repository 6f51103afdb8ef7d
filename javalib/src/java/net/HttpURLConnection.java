package java.net;

import java.io.IOException;
import java.io.InputStream;
import java.security.Permission;

/** A URLConnection for HTTP: the request method, redirects and the response's status. */
public abstract class HttpURLConnection extends URLConnection {
    protected String method = "GET";
    protected int responseCode = -1;
    protected String responseMessage = null;
    protected boolean instanceFollowRedirects = followRedirects;

    private static boolean followRedirects = true;
    private static final String[] METHODS = {"GET", "POST", "HEAD", "OPTIONS", "PUT", "DELETE", "TRACE"};

    public static final int HTTP_OK = 200;
    public static final int HTTP_CREATED = 201;
    public static final int HTTP_ACCEPTED = 202;
    public static final int HTTP_NOT_AUTHORITATIVE = 203;
    public static final int HTTP_NO_CONTENT = 204;
    public static final int HTTP_RESET = 205;
    public static final int HTTP_PARTIAL = 206;
    public static final int HTTP_MULT_CHOICE = 300;
    public static final int HTTP_MOVED_PERM = 301;
    public static final int HTTP_MOVED_TEMP = 302;
    public static final int HTTP_SEE_OTHER = 303;
    public static final int HTTP_NOT_MODIFIED = 304;
    public static final int HTTP_USE_PROXY = 305;
    public static final int HTTP_BAD_REQUEST = 400;
    public static final int HTTP_UNAUTHORIZED = 401;
    public static final int HTTP_PAYMENT_REQUIRED = 402;
    public static final int HTTP_FORBIDDEN = 403;
    public static final int HTTP_NOT_FOUND = 404;
    public static final int HTTP_BAD_METHOD = 405;
    public static final int HTTP_NOT_ACCEPTABLE = 406;
    public static final int HTTP_PROXY_AUTH = 407;
    public static final int HTTP_CLIENT_TIMEOUT = 408;
    public static final int HTTP_CONFLICT = 409;
    public static final int HTTP_GONE = 410;
    public static final int HTTP_LENGTH_REQUIRED = 411;
    public static final int HTTP_PRECON_FAILED = 412;
    public static final int HTTP_ENTITY_TOO_LARGE = 413;
    public static final int HTTP_REQ_TOO_LONG = 414;
    public static final int HTTP_UNSUPPORTED_TYPE = 415;
    /** @deprecated */
    public static final int HTTP_SERVER_ERROR = 500;
    public static final int HTTP_INTERNAL_ERROR = 500;
    public static final int HTTP_NOT_IMPLEMENTED = 501;
    public static final int HTTP_BAD_GATEWAY = 502;
    public static final int HTTP_UNAVAILABLE = 503;
    public static final int HTTP_GATEWAY_TIMEOUT = 504;
    public static final int HTTP_VERSION = 505;

    protected HttpURLConnection(URL u) {
        super(u);
    }

    public String getHeaderFieldKey(int n) { return null; }
    public String getHeaderField(int n) { return null; }

    public static void setFollowRedirects(boolean set) { followRedirects = set; }
    public static boolean getFollowRedirects() { return followRedirects; }
    public void setInstanceFollowRedirects(boolean follow) { instanceFollowRedirects = follow; }
    public boolean getInstanceFollowRedirects() { return instanceFollowRedirects; }

    public void setRequestMethod(String method) throws ProtocolException {
        if (connected) throw new ProtocolException("Can't reset method: already connected");
        for (int i = 0; i < METHODS.length; i++)
            if (METHODS[i].equals(method)) {
                this.method = method;
                return;
            }
        throw new ProtocolException("Invalid HTTP method: " + method);
    }

    public String getRequestMethod() { return method; }

    /** The status line's code (-1 when the response has none that parses). */
    public int getResponseCode() throws IOException {
        if (responseCode != -1) return responseCode;
        getInputStreamQuietly();
        String status = getHeaderField(0);
        if (status == null || !status.startsWith("HTTP/1.")) return -1;
        int sp = status.indexOf(' ');
        if (sp < 0) return -1;
        int sp2 = status.indexOf(' ', sp + 1);
        try {
            responseCode = Integer.parseInt(sp2 < 0 ? status.substring(sp + 1) : status.substring(sp + 1, sp2));
        } catch (NumberFormatException e) {
            return -1;
        }
        responseMessage = sp2 < 0 ? "" : status.substring(sp2 + 1);
        return responseCode;
    }

    private void getInputStreamQuietly() throws IOException {
        try {
            getInputStream();
        } catch (IOException e) {
            if (getHeaderField(0) == null) throw e;
        }
    }

    public String getResponseMessage() throws IOException {
        getResponseCode();
        return responseMessage;
    }

    public long getHeaderFieldDate(String name, long defaultValue) {
        return super.getHeaderFieldDate(name, defaultValue);
    }

    public abstract void disconnect();
    public abstract boolean usingProxy();

    public Permission getPermission() throws IOException {
        int port = url.getPort() != -1 ? url.getPort() : url.getDefaultPort();
        return new SocketPermission(url.getHost() + ":" + port, "connect");
    }

    /** The body of an error response, once connected; null otherwise. */
    public InputStream getErrorStream() { return null; }
}
