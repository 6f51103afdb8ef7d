package com.veltra.net.url;

import java.io.ByteArrayInputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.FileNotFoundException;
import java.io.FilePermission;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLConnection;
import java.security.Permission;
import java.util.Arrays;
import java.util.Map;

/**
 * A handset file named by a "file" URL (its path with escapes decoded): the file's bytes, or for
 * a directory its names a line each, sorted; length, type and modification time as fields.
 */
final class FileConnection extends URLConnection {
    private File file;
    private InputStream in;
    private final HeaderList headers = new HeaderList();

    FileConnection(URL u) {
        super(u);
    }

    public void connect() throws IOException {
        if (connected) return;
        String host = url.getHost();
        if (host != null && host.length() > 0 && !host.equalsIgnoreCase("localhost"))
            throw new IOException("remote files are not reached: " + url);
        file = new File(decode(url.getPath()));
        if (file.isDirectory()) {
            String[] names = file.list();
            if (names == null) throw new FileNotFoundException(file.getPath());
            Arrays.sort(names);
            StringBuffer b = new StringBuffer();
            for (int i = 0; i < names.length; i++) b.append(names[i]).append('\n');
            byte[] bytes = b.toString().getBytes("UTF-8");
            in = new ByteArrayInputStream(bytes);
            headers.add("content-type", "text/plain");
            headers.add("content-length", String.valueOf(bytes.length));
        } else {
            in = new FileInputStream(file);
            String type = URLConnection.guessContentTypeFromName(file.getName());
            headers.add("content-type", type != null ? type : "content/unknown");
            headers.add("content-length", String.valueOf(file.length()));
        }
        headers.add("last-modified", HttpDate.format(file.lastModified()));
        connected = true;
    }

    /** The path with its escape pairs decoded as UTF-8 ("+" stays). */
    static String decode(String s) throws IOException {
        if (s.indexOf('%') < 0) return s;
        java.io.ByteArrayOutputStream b = new java.io.ByteArrayOutputStream();
        for (int i = 0; i < s.length(); i++) {
            char c = s.charAt(i);
            int hi, lo;
            if (c == '%' && i + 2 < s.length() && (hi = Character.digit(s.charAt(i + 1), 16)) >= 0
                && (lo = Character.digit(s.charAt(i + 2), 16)) >= 0) {
                b.write(hi * 16 + lo);
                i += 2;
            } else {
                byte[] bytes = String.valueOf(c).getBytes("UTF-8");
                b.write(bytes, 0, bytes.length);
            }
        }
        return new String(b.toByteArray(), "UTF-8");
    }

    private boolean quietly() {
        try {
            connect();
            return true;
        } catch (IOException e) {
            return false;
        }
    }

    public InputStream getInputStream() throws IOException {
        connect();
        return in;
    }

    public long getLastModified() { return quietly() ? file.lastModified() : 0; }
    public String getHeaderField(String name) { return quietly() ? headers.get(name) : null; }
    public String getHeaderField(int n) { return quietly() ? headers.value(n) : null; }
    public String getHeaderFieldKey(int n) { return quietly() ? headers.key(n) : null; }

    public Map getHeaderFields() {
        return quietly() ? headers.map() : java.util.Collections.EMPTY_MAP;
    }

    public Permission getPermission() throws IOException {
        String path = decode(url.getPath());
        return new FilePermission(path.replace('/', File.separatorChar), "read");
    }
}
