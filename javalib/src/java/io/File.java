package java.io;

import com.veltra.io.Volume;
import java.util.Random;
import java.util.Vector;

/**
 * A path name. Absolute paths name a volume first: "/sd" (the SD card), "/ffs0" and "/ffs1"
 * (the flash volumes), "/ramfs" (the RAM volume); "/" lists them. "." and ".." are resolved
 * within the volume; a path whose ".." would leave the volume names no file.
 */
public class File implements Serializable, Comparable {
    public static final char separatorChar = '/';
    public static final String separator = "/";
    public static final char pathSeparatorChar = ':';
    public static final String pathSeparator = ":";

    private final String path;
    // The file of the volume, made at the first query; null when the path names none. The
    // volume's name and the path inside it are worked out once.
    private transient com.veltra.io.File file;
    private transient boolean resolved;
    private transient String volumeName, insidePath;

    public File(String pathname) {
        if (pathname == null) throw new NullPointerException();
        path = normalize(pathname);
    }

    public File(String parent, String child) {
        if (child == null) throw new NullPointerException();
        path = parent == null ? normalize(child) : join(normalize(parent), normalize(child));
    }

    public File(File parent, String child) {
        if (child == null) throw new NullPointerException();
        path = parent == null ? normalize(child) : join(parent.path, normalize(child));
    }

    /** The file of an absolute, hierarchical "file" URI without authority, query or fragment. */
    public File(java.net.URI uri) {
        if (!uri.isAbsolute()) throw new IllegalArgumentException("URI is not absolute");
        if (uri.isOpaque()) throw new IllegalArgumentException("URI is not hierarchical");
        String scheme = uri.getScheme();
        if (scheme == null || !scheme.equalsIgnoreCase("file"))
            throw new IllegalArgumentException("URI scheme is not \"file\"");
        if (uri.getAuthority() != null) throw new IllegalArgumentException("URI has an authority component");
        if (uri.getFragment() != null) throw new IllegalArgumentException("URI has a fragment component");
        if (uri.getQuery() != null) throw new IllegalArgumentException("URI has a query component");
        String p = uri.getPath();
        if (p.equals("")) throw new IllegalArgumentException("URI path component is empty");
        path = normalize(p);
    }

    /** "file:" and the absolute path, with a slash after a directory (not escaped). */
    public java.net.URL toURL() throws java.net.MalformedURLException {
        return new java.net.URL("file", "", slashified());
    }

    /** "file:" and the absolute path, with a slash after a directory, escaped as a URI needs. */
    public java.net.URI toURI() {
        try {
            return new java.net.URI("file", null, slashified(), null);
        } catch (java.net.URISyntaxException e) {
            throw new Error(e.toString());
        }
    }

    private String slashified() {
        String p = getAbsolutePath();
        if (!p.startsWith("/")) p = "/" + p;
        if (!p.endsWith("/") && isDirectory()) p = p + "/";
        return p;
    }

    private static String join(String parent, String child) {
        if (parent.length() == 0) return child.length() == 0 ? "" : "/" + strip(child);
        if (child.length() == 0) return parent;
        if (parent.equals("/")) return "/" + strip(child);
        return parent + "/" + strip(child);
    }

    private static String strip(String child) {
        return child.startsWith("/") ? child.substring(1) : child;
    }

    // No repeated and no trailing separators (the root "/" aside).
    private static String normalize(String p) {
        StringBuffer b = new StringBuffer(p.length());
        char prev = 0;
        for (int i = 0; i < p.length(); i++) {
            char c = p.charAt(i);
            if (c == '/' && prev == '/') continue;
            b.append(c);
            prev = c;
        }
        if (b.length() > 1 && b.charAt(b.length() - 1) == '/') b.setLength(b.length() - 1);
        return b.toString();
    }

    public String getName() {
        return path.substring(path.lastIndexOf('/') + 1);
    }

    public String getParent() {
        int i = path.lastIndexOf('/');
        if (i < 0) return null;
        if (i == 0) return path.length() > 1 ? "/" : null;
        return path.substring(0, i);
    }

    public File getParentFile() {
        String p = getParent();
        return p == null ? null : new File(p);
    }

    public String getPath() { return path; }
    public boolean isAbsolute() { return path.startsWith("/"); }

    public String getAbsolutePath() {
        if (isAbsolute()) return path;
        return join(normalize(System.getProperty("user.dir", "/")), path);
    }

    public File getAbsoluteFile() { return new File(getAbsolutePath()); }

    /** The absolute path with "." and ".." resolved; IOException when ".." leaves the root. */
    public String getCanonicalPath() throws IOException {
        String[] parts = components();
        if (parts == null) throw new IOException("Invalid path: " + path);
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < parts.length; i++) b.append('/').append(parts[i]);
        return b.length() == 0 ? "/" : b.toString();
    }

    public File getCanonicalFile() throws IOException { return new File(getCanonicalPath()); }

    // The absolute path's components with "." and ".." resolved; null when a ".." would go
    // above a volume's root.
    private String[] components() {
        String abs = getAbsolutePath();
        Vector parts = new Vector();
        int start = 1;
        while (start <= abs.length()) {
            int end = abs.indexOf('/', start);
            if (end < 0) end = abs.length();
            String c = abs.substring(start, end);
            start = end + 1;
            if (c.length() == 0 || c.equals(".")) continue;
            if (c.equals("..")) {
                if (parts.size() <= 1) return null;
                parts.removeElementAt(parts.size() - 1);
            } else {
                parts.addElement(c);
            }
        }
        String[] out = new String[parts.size()];
        parts.copyInto(out);
        return out;
    }

    // True for "/" itself, the list of the volumes.
    private boolean isTop() {
        if (path.length() == 0) return false; // the empty path names no file
        String[] parts = components();
        return parts != null && parts.length == 0;
    }

    // The file on the volume the path names as that volume is now: a card taken out and put in
    // again (or one put in after the first query) is a new volume, found anew.
    private com.veltra.io.File file() {
        if (!resolved) {
            String[] parts = path.length() == 0 ? null : components();
            if (parts != null && parts.length > 0) {
                volumeName = parts[0];
                StringBuffer b = new StringBuffer();
                for (int i = 1; i < parts.length; i++) {
                    if (i > 1) b.append('/');
                    b.append(parts[i]);
                }
                insidePath = b.toString();
            }
            resolved = true;
        }
        if (volumeName == null) return null;
        Volume v = Volume.named(volumeName);
        if (file == null ? v != null : file.getVolume() != v) file = v == null ? null : v.file(insidePath);
        return file;
    }

    com.veltra.io.Volume volume() {
        com.veltra.io.File f = file();
        return f == null ? null : f.getVolume();
    }

    String volumePath() {
        com.veltra.io.File f = file();
        return f == null ? null : f.getPath();
    }

    public boolean canRead() {
        if (isTop()) return true;
        com.veltra.io.File f = file();
        return f != null && f.canRead();
    }

    public boolean canWrite() {
        com.veltra.io.File f = file();
        return f != null && f.canWrite();
    }

    public boolean exists() {
        if (isTop()) return true;
        com.veltra.io.File f = file();
        return f != null && f.exists();
    }

    public boolean isDirectory() {
        if (isTop()) return true;
        com.veltra.io.File f = file();
        return f != null && f.isDirectory();
    }

    public boolean isFile() {
        com.veltra.io.File f = file();
        return f != null && f.isFile();
    }

    public boolean isHidden() {
        com.veltra.io.File f = file();
        return f != null && f.isHidden();
    }

    public long lastModified() {
        com.veltra.io.File f = file();
        return f == null ? 0 : f.lastModified();
    }

    public long length() {
        com.veltra.io.File f = file();
        return f == null ? 0 : f.length();
    }

    public boolean createNewFile() throws IOException {
        com.veltra.io.File f = file();
        if (f == null) throw new IOException("Invalid path: " + path);
        return f.createNewFile();
    }

    public boolean delete() {
        com.veltra.io.File f = file();
        return f != null && f.delete();
    }

    private static Vector exitList;

    public void deleteOnExit() {
        synchronized (File.class) {
            if (exitList == null) {
                exitList = new Vector();
                Runtime.getRuntime().addShutdownHook(new Thread() {
                    public void run() {
                        for (int i = exitList.size() - 1; i >= 0; i--)
                            ((File) exitList.elementAt(i)).delete();
                    }
                });
            }
            exitList.addElement(new File(getAbsolutePath()));
        }
    }

    public String[] list() {
        if (isTop()) {
            Volume[] v = Volume.all();
            String[] names = new String[v.length];
            for (int i = 0; i < v.length; i++) names[i] = v[i].getName().substring(1);
            return names;
        }
        com.veltra.io.File f = file();
        return f == null ? null : f.list();
    }

    public String[] list(FilenameFilter filter) {
        String[] names = list();
        if (names == null || filter == null) return names;
        Vector kept = new Vector();
        for (int i = 0; i < names.length; i++)
            if (filter.accept(this, names[i])) kept.addElement(names[i]);
        String[] out = new String[kept.size()];
        kept.copyInto(out);
        return out;
    }

    public File[] listFiles() {
        String[] names = list();
        if (names == null) return null;
        File[] out = new File[names.length];
        for (int i = 0; i < names.length; i++) out[i] = new File(this, names[i]);
        return out;
    }

    public File[] listFiles(FilenameFilter filter) {
        String[] names = list(filter);
        if (names == null) return null;
        File[] out = new File[names.length];
        for (int i = 0; i < names.length; i++) out[i] = new File(this, names[i]);
        return out;
    }

    public File[] listFiles(FileFilter filter) {
        File[] all = listFiles();
        if (all == null || filter == null) return all;
        Vector kept = new Vector();
        for (int i = 0; i < all.length; i++)
            if (filter.accept(all[i])) kept.addElement(all[i]);
        File[] out = new File[kept.size()];
        kept.copyInto(out);
        return out;
    }

    public boolean mkdir() {
        com.veltra.io.File f = file();
        return f != null && f.mkdir();
    }

    public boolean mkdirs() {
        if (exists()) return false;
        if (mkdir()) return true;
        File parent = getCanonicalParent();
        return parent != null && (parent.mkdirs() || parent.exists()) && mkdir();
    }

    private File getCanonicalParent() {
        try {
            return new File(getCanonicalPath()).getParentFile();
        } catch (IOException e) {
            return null;
        }
    }

    public boolean renameTo(File dest) {
        if (dest == null) throw new NullPointerException();
        com.veltra.io.File from = file(), to = dest.file();
        if (from == null || to == null || from.getVolume() != to.getVolume()) return false;
        return from.renameTo(to);
    }

    public boolean setLastModified(long time) {
        if (time < 0) throw new IllegalArgumentException("Negative time");
        com.veltra.io.File f = file();
        return f != null && f.setLastModified(time);
    }

    public boolean setReadOnly() {
        com.veltra.io.File f = file();
        return f != null && f.setReadOnly();
    }

    public static File[] listRoots() {
        Volume[] v = Volume.all();
        File[] roots = new File[v.length];
        for (int i = 0; i < v.length; i++) roots[i] = new File(v[i].getName());
        return roots;
    }

    private static Random tempRandom;

    public static File createTempFile(String prefix, String suffix, File directory)
            throws IOException {
        if (prefix == null) throw new NullPointerException();
        if (prefix.length() < 3) throw new IllegalArgumentException("Prefix string too short");
        if (suffix == null) suffix = ".tmp";
        if (directory == null) {
            directory = new File(System.getProperty("java.io.tmpdir", "/ramfs/tmp"));
            if (!directory.isDirectory()) directory = new File("/ramfs/tmp");
            if (!directory.isDirectory()) directory.mkdirs();
        }
        synchronized (File.class) {
            if (tempRandom == null) tempRandom = new Random();
        }
        for (int tries = 0; tries < 1000; tries++) {
            int n = tempRandom.nextInt() & 0xffffff;
            File f = new File(directory, prefix + n + suffix);
            if (f.createNewFile()) return f;
        }
        throw new IOException("Unable to create temporary file");
    }

    public static File createTempFile(String prefix, String suffix) throws IOException {
        return createTempFile(prefix, suffix, null);
    }

    public int compareTo(File other) { return path.compareTo(other.path); }
    public int compareTo(Object o) { return compareTo((File) o); }

    public boolean equals(Object o) {
        return o instanceof File && ((File) o).path.equals(path);
    }

    public int hashCode() { return path.hashCode() ^ 1234321; }
    public String toString() { return path; }
}
