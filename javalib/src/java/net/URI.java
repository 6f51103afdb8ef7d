package java.net;

/**
 * A URI reference after RFC 2396 with RFC 2732's bracketed IPv6 hosts: absolute or relative,
 * opaque or hierarchical, with a server-based authority when one parses, else a registry one.
 * The raw components keep their escapes; the plain getters decode them as UTF-8.
 */
public final class URI implements Comparable, java.io.Serializable {
    private String scheme;
    private String fragment;
    private String authority;
    private String userInfo;
    private String host;
    private int port = -1;
    private String path;   // null when opaque
    private String query;
    private String schemeSpecificPart;
    private String string; // the text, once known

    private URI() {}

    public URI(String str) throws URISyntaxException {
        new URIParser(this, str).parse(false);
    }

    public URI(String scheme, String userInfo, String host, int port, String path, String query, String fragment)
        throws URISyntaxException {
        String s = URIQuote.build(scheme, null, userInfo, host, port, path, query, fragment);
        checkPath(s, scheme, path);
        new URIParser(this, s).parse(true);
    }

    public URI(String scheme, String authority, String path, String query, String fragment) throws URISyntaxException {
        String s = URIQuote.build(scheme, authority, null, null, -1, path, query, fragment);
        checkPath(s, scheme, path);
        new URIParser(this, s).parse(false);
    }

    public URI(String scheme, String host, String path, String fragment) throws URISyntaxException {
        this(scheme, null, host, -1, path, null, fragment);
    }

    public URI(String scheme, String ssp, String fragment) throws URISyntaxException {
        new URIParser(this, URIQuote.opaque(scheme, ssp, fragment)).parse(false);
    }

    private static void checkPath(String s, String scheme, String path) throws URISyntaxException {
        if (scheme != null && path != null && path.length() > 0 && path.charAt(0) != '/')
            throw new URISyntaxException(s, "Relative path in absolute URI");
    }

    public static URI create(String str) {
        try {
            return new URI(str);
        } catch (URISyntaxException x) {
            IllegalArgumentException e = new IllegalArgumentException(x.getMessage());
            e.initCause(x);
            throw e;
        }
    }

    /** Called by the parser with the components it found. */
    void set(String scheme, String ssp, String authority, String userInfo, String host, int port, String path,
             String query, String fragment, String string) {
        this.scheme = scheme;
        this.schemeSpecificPart = ssp;
        this.authority = authority;
        this.userInfo = userInfo;
        this.host = host;
        this.port = port;
        this.path = path;
        this.query = query;
        this.fragment = fragment;
        this.string = string;
    }

    public URI parseServerAuthority() throws URISyntaxException {
        if (host != null || authority == null) return this;
        URI u = new URI();
        new URIParser(u, toString()).parse(true);
        return u;
    }

    public URI normalize() {
        if (isOpaque() || path.length() == 0) return this;
        String np = URIPath.normalize(path);
        if (np.equals(path)) return this;
        return withPath(np, query, fragment);
    }

    private URI withPath(String np, String q, String f) {
        URI u = new URI();
        u.scheme = scheme;
        u.authority = authority;
        u.userInfo = userInfo;
        u.host = host;
        u.port = port;
        u.path = np;
        u.query = q;
        u.fragment = f;
        return u;
    }

    public URI resolve(URI uri) {
        if (uri.isOpaque() || isOpaque() || uri.scheme != null) return uri;
        if (uri.fragment != null && uri.path.length() == 0 && uri.authority == null && uri.query == null) {
            if (fragment != null && uri.fragment.equals(fragment)) return this;
            return withPath(path, query, uri.fragment);
        }
        URI u = new URI();
        u.scheme = scheme;
        u.query = uri.query;
        u.fragment = uri.fragment;
        if (uri.authority != null) {
            u.authority = uri.authority;
            u.userInfo = uri.userInfo;
            u.host = uri.host;
            u.port = uri.port;
            u.path = uri.path;
        } else {
            u.authority = authority;
            u.userInfo = userInfo;
            u.host = host;
            u.port = port;
            if (uri.path.length() > 0 && uri.path.charAt(0) == '/') {
                u.path = uri.path;
            } else {
                int slash = path.lastIndexOf('/');
                String merged = slash >= 0 ? path.substring(0, slash + 1) + uri.path : uri.path;
                u.path = URIPath.normalize(merged);
            }
        }
        return u;
    }

    public URI resolve(String str) {
        return resolve(create(str));
    }

    public URI relativize(URI uri) {
        if (uri.isOpaque() || isOpaque()) return uri;
        if (!URIQuote.equalIgnoringCase(scheme, uri.scheme) || !URIQuote.equal(authority, uri.authority)) return uri;
        String bp = URIPath.normalize(path), cp = URIPath.normalize(uri.path);
        if (!bp.equals(cp)) {
            if (!bp.endsWith("/")) bp = bp + "/";
            if (!cp.startsWith(bp)) return uri;
        }
        URI v = new URI();
        v.path = cp.substring(bp.length());
        v.query = uri.query;
        v.fragment = uri.fragment;
        return v;
    }

    public URL toURL() throws MalformedURLException {
        if (!isAbsolute()) throw new IllegalArgumentException("URI is not absolute");
        return new URL(toString());
    }

    public String getScheme() { return scheme; }
    public boolean isAbsolute() { return scheme != null; }
    public boolean isOpaque() { return path == null; }

    public String getRawSchemeSpecificPart() {
        if (schemeSpecificPart == null) {
            StringBuffer b = new StringBuffer();
            appendHierarchy(b);
            schemeSpecificPart = b.toString();
        }
        return schemeSpecificPart;
    }

    public String getSchemeSpecificPart() { return URIQuote.decode(getRawSchemeSpecificPart()); }
    public String getRawAuthority() { return authority; }
    public String getAuthority() { return URIQuote.decode(authority); }
    public String getRawUserInfo() { return userInfo; }
    public String getUserInfo() { return URIQuote.decode(userInfo); }
    public String getHost() { return host; }
    public int getPort() { return port; }
    public String getRawPath() { return path; }
    public String getPath() { return URIQuote.decode(path); }
    public String getRawQuery() { return query; }
    public String getQuery() { return URIQuote.decode(query); }
    public String getRawFragment() { return fragment; }
    public String getFragment() { return URIQuote.decode(fragment); }

    public boolean equals(Object ob) {
        if (ob == this) return true;
        if (!(ob instanceof URI)) return false;
        URI that = (URI) ob;
        if (isOpaque() != that.isOpaque()) return false;
        if (!URIQuote.equalIgnoringCase(scheme, that.scheme)) return false;
        if (!URIQuote.equalEscaped(fragment, that.fragment)) return false;
        if (isOpaque()) return URIQuote.equalEscaped(schemeSpecificPart, that.schemeSpecificPart);
        if (!URIQuote.equalEscaped(path, that.path) || !URIQuote.equalEscaped(query, that.query)) return false;
        if (authority == that.authority) return true;
        if (host != null) {
            return URIQuote.equalEscaped(userInfo, that.userInfo) && URIQuote.equalIgnoringCase(host, that.host)
                && port == that.port;
        }
        if (authority != null) return URIQuote.equalEscaped(authority, that.authority);
        return false;
    }

    public int hashCode() {
        int h = URIQuote.hashIgnoringCase(0, scheme);
        h = URIQuote.hash(h, fragment);
        if (isOpaque()) return URIQuote.hash(h, schemeSpecificPart);
        h = URIQuote.hash(h, path);
        h = URIQuote.hash(h, query);
        if (host != null) {
            h = URIQuote.hash(h, userInfo);
            h = URIQuote.hashIgnoringCase(h, host);
            return h + 1949 * port;
        }
        return URIQuote.hash(h, authority);
    }

    public int compareTo(Object ob) {
        URI that = (URI) ob;
        int c;
        if ((c = URIQuote.compareIgnoringCase(scheme, that.scheme)) != 0) return c;
        if (isOpaque()) {
            if (!that.isOpaque()) return 1;
            if ((c = URIQuote.compareEscaped(schemeSpecificPart, that.schemeSpecificPart)) != 0) return c;
            return URIQuote.compareEscaped(fragment, that.fragment);
        }
        if (that.isOpaque()) return -1;
        if (host != null && that.host != null) {
            if ((c = URIQuote.compareEscaped(userInfo, that.userInfo)) != 0) return c;
            if ((c = URIQuote.compareIgnoringCase(host, that.host)) != 0) return c;
            if ((c = port - that.port) != 0) return c;
        } else if ((c = URIQuote.compareEscaped(authority, that.authority)) != 0) {
            return c;
        }
        if ((c = URIQuote.compareEscaped(path, that.path)) != 0) return c;
        if ((c = URIQuote.compareEscaped(query, that.query)) != 0) return c;
        return URIQuote.compareEscaped(fragment, that.fragment);
    }

    private void appendHierarchy(StringBuffer b) {
        if (host != null) {
            b.append("//");
            if (userInfo != null) b.append(userInfo).append('@');
            boolean bracket = host.indexOf(':') >= 0 && !host.startsWith("[");
            if (bracket) b.append('[');
            b.append(host);
            if (bracket) b.append(']');
            if (port != -1) b.append(':').append(port);
        } else if (authority != null) {
            b.append("//").append(authority);
        }
        if (path != null) b.append(path);
        if (query != null) b.append('?').append(query);
    }

    public String toString() {
        if (string == null) {
            StringBuffer b = new StringBuffer();
            if (scheme != null) b.append(scheme).append(':');
            if (isOpaque()) b.append(schemeSpecificPart);
            else appendHierarchy(b);
            if (fragment != null) b.append('#').append(fragment);
            string = b.toString();
        }
        return string;
    }

    public String toASCIIString() {
        return URIQuote.encodeOther(toString());
    }
}
