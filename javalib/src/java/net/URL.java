package java.net;

import java.io.IOException;
import java.io.InputStream;
import java.util.Hashtable;
import java.util.StringTokenizer;

/**
 * A URL: protocol, authority (user info, host, port), path, query and reference, with the
 * stream handler of its protocol. The handset serves "http" and "file"; a program adds others
 * with a URLStreamHandlerFactory or the packages of the "java.protocol.handler.pkgs" property.
 */
public final class URL implements java.io.Serializable {
    private String protocol;
    private String host;
    private int port = -1;
    private String file;
    private String query;
    private String authority;
    private String path;
    private String userInfo;
    private String ref;
    transient URLStreamHandler handler;
    private int hashCode = -1;

    private static URLStreamHandlerFactory factory;
    private static final Hashtable handlers = new Hashtable();

    public URL(String protocol, String host, int port, String file) throws MalformedURLException {
        this(protocol, host, port, file, null);
    }

    public URL(String protocol, String host, String file) throws MalformedURLException {
        this(protocol, host, -1, file);
    }

    public URL(String protocol, String host, int port, String file, URLStreamHandler handler)
        throws MalformedURLException {
        protocol = protocol.toLowerCase();
        this.protocol = protocol;
        if (host != null) {
            if (host.indexOf(':') >= 0 && !host.startsWith("[")) host = "[" + host + "]";
            this.host = host;
            if (port < -1) throw new MalformedURLException("Invalid port number :" + port);
            this.port = port;
            authority = port == -1 ? host : host + ":" + port;
        }
        int hash = file.indexOf('#');
        ref = hash < 0 ? null : file.substring(hash + 1);
        file = hash < 0 ? file : file.substring(0, hash);
        int q = file.lastIndexOf('?');
        if (q >= 0) {
            query = file.substring(q + 1);
            path = file.substring(0, q);
        } else {
            path = file;
        }
        this.file = file;
        if (handler == null && (handler = getURLStreamHandler(protocol)) == null)
            throw new MalformedURLException("unknown protocol: " + protocol);
        this.handler = handler;
    }

    public URL(String spec) throws MalformedURLException {
        this(null, spec);
    }

    public URL(URL context, String spec) throws MalformedURLException {
        this(context, spec, null);
    }

    public URL(URL context, String spec, URLStreamHandler handler) throws MalformedURLException {
        String original = spec;
        try {
            int limit = spec.length();
            while (limit > 0 && spec.charAt(limit - 1) <= ' ') limit--;
            int start = 0;
            while (start < limit && spec.charAt(start) <= ' ') start++;
            if (spec.regionMatches(true, start, "url:", 0, 4)) start += 4;
            String newProtocol = null;
            for (int i = start; i < limit; i++) {
                char c = spec.charAt(i);
                if (c == '/') break;
                if (c == ':') {
                    String s = spec.substring(start, i).toLowerCase();
                    if (isValidProtocol(s)) {
                        newProtocol = s;
                        start = i + 1;
                    }
                    break;
                }
            }
            protocol = newProtocol;
            boolean relative = false;
            if (context != null && (newProtocol == null || newProtocol.equals(context.protocol))) {
                if (handler == null) handler = context.handler;
                if (context.path != null && context.path.startsWith("/")) newProtocol = null;
                if (newProtocol == null) {
                    protocol = context.protocol;
                    authority = context.authority;
                    userInfo = context.userInfo;
                    host = context.host;
                    port = context.port;
                    file = context.file;
                    path = context.path;
                    relative = true;
                }
            }
            if (protocol == null) throw new MalformedURLException("no protocol: " + original);
            if (handler == null && (handler = getURLStreamHandler(protocol)) == null)
                throw new MalformedURLException("unknown protocol: " + protocol);
            this.handler = handler;
            int hash = spec.indexOf('#', start);
            if (hash >= 0 && hash < limit) {
                ref = spec.substring(hash + 1, limit);
                limit = hash;
            }
            if (relative && start == limit) {
                query = context.query;
                if (ref == null) ref = context.ref;
            }
            handler.parseURL(this, spec, start, limit);
        } catch (MalformedURLException e) {
            throw e;
        } catch (Exception e) {
            MalformedURLException m = new MalformedURLException(e.getMessage());
            m.initCause(e);
            throw m;
        }
    }

    private static boolean isValidProtocol(String s) {
        if (s.length() < 1 || !Character.isLetter(s.charAt(0))) return false;
        for (int i = 1; i < s.length(); i++) {
            char c = s.charAt(i);
            if (!Character.isLetterOrDigit(c) && c != '.' && c != '+' && c != '-') return false;
        }
        return true;
    }

    /** Sets the fields; the stream handler's parseURL calls it. */
    protected void set(String protocol, String host, int port, String file, String ref) {
        synchronized (this) {
            this.protocol = protocol;
            this.host = host;
            authority = port == -1 ? host : host + ":" + port;
            this.port = port;
            this.file = file;
            this.ref = ref;
            hashCode = -1;
            int q = file.lastIndexOf('?');
            if (q >= 0) {
                query = file.substring(q + 1);
                path = file.substring(0, q);
            } else {
                path = file;
            }
        }
    }

    protected void set(String protocol, String host, int port, String authority, String userInfo, String path,
                       String query, String ref) {
        synchronized (this) {
            this.protocol = protocol;
            this.host = host;
            this.port = port;
            this.file = query == null ? path : path + "?" + query;
            this.userInfo = userInfo;
            this.path = path;
            this.ref = ref;
            hashCode = -1;
            this.query = query;
            this.authority = authority;
        }
    }

    public String getQuery() { return query; }
    public String getPath() { return path; }
    public String getUserInfo() { return userInfo; }
    public String getAuthority() { return authority; }
    public int getPort() { return port; }
    public int getDefaultPort() { return handler.getDefaultPort(); }
    public String getProtocol() { return protocol; }
    public String getHost() { return host; }
    public String getFile() { return file; }
    public String getRef() { return ref; }

    public boolean equals(Object obj) {
        if (!(obj instanceof URL)) return false;
        return handler.equals(this, (URL) obj);
    }

    public synchronized int hashCode() {
        if (hashCode != -1) return hashCode;
        hashCode = handler.hashCode(this);
        return hashCode;
    }

    public boolean sameFile(URL other) {
        return handler.sameFile(this, other);
    }

    public String toString() { return toExternalForm(); }
    public String toExternalForm() { return handler.toExternalForm(this); }

    public URLConnection openConnection() throws IOException {
        return handler.openConnection(this);
    }

    public final InputStream openStream() throws IOException {
        return openConnection().getInputStream();
    }

    public final Object getContent() throws IOException {
        return openConnection().getContent();
    }

    public final Object getContent(Class[] classes) throws IOException {
        return openConnection().getContent(classes);
    }

    public static void setURLStreamHandlerFactory(URLStreamHandlerFactory fac) {
        synchronized (handlers) {
            if (factory != null) throw new Error("factory already defined");
            handlers.clear();
            factory = fac;
        }
    }

    /** The protocol's handler: the factory's, a "PACKAGE.PROTOCOL.Handler" class, or a built-in one. */
    static URLStreamHandler getURLStreamHandler(String protocol) {
        synchronized (handlers) {
            URLStreamHandler h = (URLStreamHandler) handlers.get(protocol);
            if (h != null) return h;
            if (factory != null) h = factory.createURLStreamHandler(protocol);
            if (h == null) {
                String pkgs = System.getProperty("java.protocol.handler.pkgs", "");
                StringTokenizer t = new StringTokenizer(pkgs, "|");
                while (h == null && t.hasMoreTokens()) {
                    String name = t.nextToken().trim() + "." + protocol + ".Handler";
                    try {
                        Class c = Class.forName(name);
                        if (URLStreamHandler.class.isAssignableFrom(c)) h = (URLStreamHandler) c.newInstance();
                    } catch (Exception e) {
                        // not this package's protocol
                    } catch (LinkageError e) {
                        // not this package's protocol
                    }
                }
            }
            if (h == null) h = com.veltra.net.url.Handlers.builtIn(protocol);
            if (h != null) handlers.put(protocol, h);
            return h;
        }
    }
}
