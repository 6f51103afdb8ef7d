package java.net;

import java.io.IOException;

/**
 * A protocol's URL handler: parses the text after the protocol of a URL (relative to the
 * context's fields, which the URL already holds), opens connections, prints and compares.
 */
public abstract class URLStreamHandler {
    public URLStreamHandler() {}

    protected abstract URLConnection openConnection(URL u) throws IOException;

    /**
     * Parses spec[start, limit) (the reference is already taken off) into u: an authority after
     * "//", a path absolute or relative to u's path, and a query after the first "?".
     */
    protected void parseURL(URL u, String spec, int start, int limit) {
        String authority = u.getAuthority(), userInfo = u.getUserInfo(), host = u.getHost();
        int port = u.getPort();
        String path = u.getPath(), query = u.getQuery();
        boolean queryOnly = false;
        int q = spec.indexOf('?', start);
        if (q >= 0 && q < limit) {
            queryOnly = q == start;
            query = spec.substring(q + 1, limit);
            limit = q;
        }
        boolean unc = limit - start >= 4 && spec.startsWith("////", start);
        if (!unc && limit - start >= 2 && spec.startsWith("//", start)) {
            start += 2;
            int end = spec.indexOf('/', start);
            if (end < 0 || end > limit) end = limit;
            authority = spec.substring(start, end);
            host = authority;
            userInfo = null;
            int at = authority.lastIndexOf('@');
            if (at >= 0) {
                userInfo = authority.substring(0, at);
                host = authority.substring(at + 1);
            }
            port = -1;
            if (host.startsWith("[")) {
                int close = host.indexOf(']');
                if (close < 0 || Inet6Address.parse(host.substring(1, close)) == null)
                    throw new IllegalArgumentException("Invalid host: " + host);
                if (close + 1 < host.length()) {
                    if (host.charAt(close + 1) != ':') throw new IllegalArgumentException("Invalid authority field: " + authority);
                    if (close + 2 < host.length()) port = Integer.parseInt(host.substring(close + 2));
                }
                host = host.substring(0, close + 1);
            } else {
                int colon = host.indexOf(':');
                if (colon >= 0) {
                    if (colon + 1 < host.length()) port = Integer.parseInt(host.substring(colon + 1));
                    host = host.substring(0, colon);
                }
            }
            if (port < -1) throw new IllegalArgumentException("Invalid port number :" + port);
            start = end;
            if (authority.length() > 0) path = "";
            if (q < 0 || q > limit) query = null;
        }
        if (host == null) host = "";
        boolean relative = false;
        if (start < limit) {
            String rest = spec.substring(start, limit);
            if (rest.charAt(0) == '/') {
                path = rest;
            } else if (path != null && path.length() > 0) {
                relative = true;
                int slash = path.lastIndexOf('/');
                String sep = slash < 0 && authority != null ? "/" : "";
                path = path.substring(0, slash + 1) + sep + rest;
            } else {
                path = (authority != null ? "/" : "") + rest;
            }
        } else if (queryOnly && path != null) {
            int slash = path.lastIndexOf('/');
            path = path.substring(0, Math.max(slash, 0)) + "/";
        }
        if (path == null) path = "";
        if (relative) path = removeDots(path);
        setURL(u, u.getProtocol(), host, port, authority, userInfo, path, query, u.getRef());
    }

    /** A merged path without its "." and "segment/.." parts (".." that climb above the root stay). */
    private static String removeDots(String path) {
        int i;
        while ((i = path.indexOf("/./")) >= 0) path = path.substring(0, i) + path.substring(i + 2);
        i = 0;
        while ((i = path.indexOf("/../", i)) >= 0) {
            int prev = i > 0 ? path.lastIndexOf('/', i - 1) : -1;
            if (i > 0 && !path.substring(prev + 1, i).equals("..")) {
                path = path.substring(0, prev + 1) + path.substring(i + 4);
                i = 0;
            } else {
                i += 3;
            }
        }
        while (path.endsWith("/..")) {
            int end = path.length() - 3;
            int prev = end > 0 ? path.lastIndexOf('/', end - 1) : -1;
            if (end <= 0 || path.substring(prev + 1, end).equals("..")) break;
            path = path.substring(0, prev + 1);
        }
        if (path.startsWith("./") && path.length() > 2) path = path.substring(2);
        if (path.endsWith("/.")) path = path.substring(0, path.length() - 1);
        return path;
    }

    protected int getDefaultPort() { return -1; }

    protected boolean equals(URL u1, URL u2) {
        return sameFile(u1, u2) && (u1.getRef() == null ? u2.getRef() == null : u1.getRef().equals(u2.getRef()));
    }

    protected int hashCode(URL u) {
        int h = 0;
        if (u.getProtocol() != null) h += u.getProtocol().hashCode();
        if (u.getHost() != null) h += u.getHost().toLowerCase().hashCode();
        if (u.getFile() != null) h += u.getFile().hashCode();
        h += u.getPort() == -1 ? getDefaultPort() : u.getPort();
        if (u.getRef() != null) h += u.getRef().hashCode();
        return h;
    }

    protected boolean sameFile(URL u1, URL u2) {
        if (!same(u1.getProtocol(), u2.getProtocol())) return false;
        if (!same(u1.getFile(), u2.getFile())) return false;
        int p1 = u1.getPort() != -1 ? u1.getPort() : u1.handler.getDefaultPort();
        int p2 = u2.getPort() != -1 ? u2.getPort() : u2.handler.getDefaultPort();
        return p1 == p2 && hostsEqual(u1, u2);
    }

    private static boolean same(String a, String b) {
        return a == null ? b == null : a.equals(b);
    }

    /** Host names equal without case, or both naming the same address. */
    protected boolean hostsEqual(URL u1, URL u2) {
        String h1 = u1.getHost(), h2 = u2.getHost();
        if (h1 == null || h2 == null) return h1 == h2;
        if (h1.equalsIgnoreCase(h2)) return true;
        InetAddress a1 = getHostAddress(u1), a2 = getHostAddress(u2);
        return a1 != null && a1.equals(a2);
    }

    protected synchronized InetAddress getHostAddress(URL u) {
        String h = u.getHost();
        if (h == null || h.length() == 0) return null;
        try {
            return InetAddress.getByName(h);
        } catch (UnknownHostException e) {
            return null;
        }
    }

    protected String toExternalForm(URL u) {
        StringBuffer b = new StringBuffer(u.getProtocol()).append(':');
        if (u.getAuthority() != null && u.getAuthority().length() > 0) b.append("//").append(u.getAuthority());
        if (u.getPath() != null) b.append(u.getPath());
        if (u.getQuery() != null) b.append('?').append(u.getQuery());
        if (u.getRef() != null) b.append('#').append(u.getRef());
        return b.toString();
    }

    protected void setURL(URL u, String protocol, String host, int port, String authority, String userInfo,
                          String path, String query, String ref) {
        if (this != u.handler) throw new SecurityException("handler for url different from this handler");
        u.set(protocol, host, port, authority, userInfo, path, query, ref);
    }

    /** @deprecated */
    protected void setURL(URL u, String protocol, String host, int port, String file, String ref) {
        String authority = null, userInfo = null;
        if (host != null && host.length() != 0) {
            authority = port == -1 ? host : host + ":" + port;
            int at = host.lastIndexOf('@');
            if (at >= 0) {
                userInfo = host.substring(0, at);
                host = host.substring(at + 1);
            }
        }
        String path = file, query = null;
        if (file != null) {
            int q = file.lastIndexOf('?');
            if (q >= 0) {
                query = file.substring(q + 1);
                path = file.substring(0, q);
            }
        }
        setURL(u, protocol, host, port, authority, userInfo, path, query, ref);
    }
}
