package java.net;

import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import java.security.Permission;
import java.util.ArrayList;
import java.util.Collections;
import java.util.Date;
import java.util.HashMap;
import java.util.Hashtable;
import java.util.Iterator;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * A connection to what a URL names: request settings before connecting, then the response's
 * header fields and content. Subclasses give the protocol's connect, header fields and streams.
 */
public abstract class URLConnection {
    protected URL url;
    protected boolean doInput = true;
    protected boolean doOutput = false;
    protected boolean allowUserInteraction = defaultAllowUserInteraction;
    protected boolean useCaches = defaultUseCaches;
    protected long ifModifiedSince = 0;
    protected boolean connected = false;

    private static boolean defaultAllowUserInteraction = false;
    private static boolean defaultUseCaches = true;
    private static FileNameMap fileNameMap;
    private static ContentHandlerFactory factory;
    private static final Hashtable handlers = new Hashtable();

    private LinkedHashMap requests; // key -> List of values, in the order first set

    protected URLConnection(URL url) {
        this.url = url;
    }

    public static synchronized FileNameMap getFileNameMap() {
        if (fileNameMap == null) fileNameMap = new com.veltra.net.url.ContentTypes();
        return fileNameMap;
    }

    public static void setFileNameMap(FileNameMap map) {
        synchronized (URLConnection.class) {
            fileNameMap = map;
        }
    }

    public abstract void connect() throws IOException;

    public URL getURL() { return url; }

    public int getContentLength() { return getHeaderFieldInt("content-length", -1); }
    public String getContentType() { return getHeaderField("content-type"); }
    public String getContentEncoding() { return getHeaderField("content-encoding"); }
    public long getExpiration() { return getHeaderFieldDate("expires", 0); }
    public long getDate() { return getHeaderFieldDate("date", 0); }
    public long getLastModified() { return getHeaderFieldDate("last-modified", 0); }

    public String getHeaderField(String name) { return null; }

    /** The response's header fields: names to unmodifiable lists of values. */
    public Map getHeaderFields() { return Collections.EMPTY_MAP; }

    public int getHeaderFieldInt(String name, int defaultValue) {
        String value = getHeaderField(name);
        try {
            return Integer.parseInt(value.trim());
        } catch (Exception e) {
            return defaultValue;
        }
    }

    public long getHeaderFieldDate(String name, long defaultValue) {
        String value = getHeaderField(name);
        try {
            return Date.parse(value);
        } catch (Exception e) {
            return defaultValue;
        }
    }

    public String getHeaderFieldKey(int n) { return null; }
    public String getHeaderField(int n) { return null; }

    /** The content as its content handler makes it: a stream unless a handler knows the type. */
    public Object getContent() throws IOException {
        getInputStream();
        ContentHandler h = handlerFor(getContentType());
        return h != null ? h.getContent(this) : getInputStream();
    }

    public Object getContent(Class[] classes) throws IOException {
        getInputStream();
        ContentHandler h = handlerFor(getContentType());
        if (h != null) return h.getContent(this, classes);
        InputStream in = getInputStream();
        for (int i = 0; i < classes.length; i++)
            if (classes[i].isInstance(in)) return in;
        return null;
    }

    private static ContentHandler handlerFor(String type) {
        if (type == null) return null;
        int semi = type.indexOf(';');
        if (semi >= 0) type = type.substring(0, semi);
        type = type.trim().toLowerCase();
        synchronized (handlers) {
            ContentHandler h = (ContentHandler) handlers.get(type);
            if (h == null && factory != null) {
                h = factory.createContentHandler(type);
                if (h != null) handlers.put(type, h);
            }
            return h;
        }
    }

    public Permission getPermission() throws IOException {
        return new java.security.AllPermission();
    }

    public InputStream getInputStream() throws IOException {
        throw new UnknownServiceException("protocol doesn't support input");
    }

    public OutputStream getOutputStream() throws IOException {
        throw new UnknownServiceException("protocol doesn't support output");
    }

    public String toString() { return getClass().getName() + ":" + url; }

    private void unconnected() {
        if (connected) throw new IllegalStateException("Already connected");
    }

    public void setDoInput(boolean doinput) {
        unconnected();
        doInput = doinput;
    }

    public boolean getDoInput() { return doInput; }

    public void setDoOutput(boolean dooutput) {
        unconnected();
        doOutput = dooutput;
    }

    public boolean getDoOutput() { return doOutput; }

    public void setAllowUserInteraction(boolean allow) {
        unconnected();
        allowUserInteraction = allow;
    }

    public boolean getAllowUserInteraction() { return allowUserInteraction; }

    public static void setDefaultAllowUserInteraction(boolean allow) { defaultAllowUserInteraction = allow; }
    public static boolean getDefaultAllowUserInteraction() { return defaultAllowUserInteraction; }

    public void setUseCaches(boolean usecaches) {
        unconnected();
        useCaches = usecaches;
    }

    public boolean getUseCaches() { return useCaches; }

    public void setIfModifiedSince(long since) {
        unconnected();
        ifModifiedSince = since;
    }

    public long getIfModifiedSince() { return ifModifiedSince; }
    public boolean getDefaultUseCaches() { return defaultUseCaches; }
    public void setDefaultUseCaches(boolean usecaches) { defaultUseCaches = usecaches; }

    public void setRequestProperty(String key, String value) {
        unconnected();
        if (key == null) throw new NullPointerException("key is null");
        if (requests == null) requests = new LinkedHashMap();
        List values = new ArrayList();
        values.add(value);
        Object old = findKey(key);
        if (old != null) requests.remove(old);
        requests.put(key, values);
    }

    public void addRequestProperty(String key, String value) {
        unconnected();
        if (key == null) throw new NullPointerException("key is null");
        if (requests == null) requests = new LinkedHashMap();
        Object old = findKey(key);
        if (old == null) {
            List values = new ArrayList();
            values.add(value);
            requests.put(key, values);
        } else {
            ((List) requests.get(old)).add(0, value);
        }
    }

    private Object findKey(String key) {
        if (requests == null) return null;
        for (Iterator i = requests.keySet().iterator(); i.hasNext();) {
            String k = (String) i.next();
            if (k.equalsIgnoreCase(key)) return k;
        }
        return null;
    }

    /** The value set last for the key (its first value), or null. */
    public String getRequestProperty(String key) {
        unconnected();
        Object k = key == null ? null : findKey(key);
        if (k == null) return null;
        List values = (List) requests.get(k);
        return values.isEmpty() ? null : (String) values.get(0);
    }

    public Map getRequestProperties() {
        unconnected();
        HashMap copy = new HashMap();
        if (requests != null)
            for (Iterator i = requests.entrySet().iterator(); i.hasNext();) {
                Map.Entry e = (Map.Entry) i.next();
                copy.put(e.getKey(), Collections.unmodifiableList(new ArrayList((List) e.getValue())));
            }
        return Collections.unmodifiableMap(copy);
    }

    /** The request properties in the order set, for the protocol's request. */
    protected final Map requestProperties() {
        return requests == null ? new LinkedHashMap() : requests;
    }

    /** @deprecated */
    public static void setDefaultRequestProperty(String key, String value) {}

    /** @deprecated */
    public static String getDefaultRequestProperty(String key) { return null; }

    public static synchronized void setContentHandlerFactory(ContentHandlerFactory fac) {
        if (factory != null) throw new Error("factory already defined");
        factory = fac;
    }

    public static String guessContentTypeFromName(String fname) {
        return getFileNameMap().getContentTypeFor(fname);
    }

    /** The type the first bytes of a stream that can mark suggest, or null. */
    public static String guessContentTypeFromStream(InputStream is) throws IOException {
        if (!is.markSupported()) return null;
        is.mark(16);
        byte[] b = new byte[12];
        int n = 0;
        while (n < b.length) {
            int r = is.read(b, n, b.length - n);
            if (r < 0) break;
            n += r;
        }
        is.reset();
        return com.veltra.net.url.ContentTypes.fromBytes(b, n);
    }
}
