package java.io;

import java.security.Permission;
import java.security.PermissionCollection;
import java.util.Enumeration;
import java.util.Vector;

/**
 * Access to a file or directory: "read", "write", "execute" and "delete". A path ending in
 * separator and "*" covers the files of that directory, one ending in separator and "-" every file
 * below it, and "&lt;&lt;ALL FILES&gt;&gt;" every file.
 */
public final class FilePermission extends Permission implements Serializable {
    private static final int EXECUTE = 1, WRITE = 2, READ = 4, DELETE = 8;
    private static final String ALL = "<<ALL FILES>>";
    private final int mask;
    private final boolean all, directory, recursive;
    private final String path;  // the directory with its trailing separator for * and -

    public FilePermission(String path, String actions) {
        super(path);
        mask = maskOf(actions);
        if (path == null) throw new NullPointerException("name can't be null");
        all = path.equals(ALL);
        int n = path.length();
        char sep = File.separatorChar;
        recursive = !all && (path.equals("-") || n >= 2 && path.charAt(n - 1) == '-' && path.charAt(n - 2) == sep);
        directory = !all && (path.equals("*") || n >= 2 && path.charAt(n - 1) == '*' && path.charAt(n - 2) == sep);
        this.path = recursive || directory ? path.substring(0, n - 1) : path;
    }

    /** Bits 0-3: execute, write, read, delete. */
    private static int maskOf(String actions) {
        return com.veltra.core.ActionList.mask(actions, new String[] { "execute", "write", "read", "delete" });
    }

    public boolean implies(Permission permission) {
        if (!(permission instanceof FilePermission)) return false;
        FilePermission other = (FilePermission) permission;
        return (mask & other.mask) == other.mask && impliesPath(other);
    }

    private boolean impliesPath(FilePermission other) {
        if (all) return true;
        if (other.all) return false;
        if (recursive) {
            if (other.recursive || other.directory) return other.path.startsWith(path);
            return other.path.length() > path.length() && other.path.startsWith(path);
        }
        if (directory) {
            if (other.recursive) return false;
            if (other.directory) return other.path.equals(path);
            return other.path.startsWith(path) && other.path.length() > path.length()
                && other.path.indexOf(File.separatorChar, path.length()) < 0;
        }
        return !other.recursive && !other.directory && other.path.equals(path);
    }

    public boolean equals(Object other) {
        if (!(other instanceof FilePermission)) return false;
        FilePermission p = (FilePermission) other;
        return p.mask == mask && p.all == all && p.recursive == recursive && p.directory == directory && p.path.equals(path);
    }
    public int hashCode() { return getName().hashCode(); }

    public String getActions() {
        StringBuffer b = new StringBuffer();
        if ((mask & READ) != 0) b.append("read,");
        if ((mask & WRITE) != 0) b.append("write,");
        if ((mask & EXECUTE) != 0) b.append("execute,");
        if ((mask & DELETE) != 0) b.append("delete,");
        return b.substring(0, b.length() - 1);
    }

    public PermissionCollection newPermissionCollection() {
        return new PermissionCollection() {
            private final Vector permissions = new Vector();

            public void add(Permission permission) {
                if (isReadOnly()) throw new SecurityException("attempt to add a Permission to a readonly PermissionCollection");
                if (!(permission instanceof FilePermission)) throw new IllegalArgumentException("invalid permission: " + permission);
                permissions.addElement(permission);
            }
            public boolean implies(Permission permission) {
                if (!(permission instanceof FilePermission)) return false;
                FilePermission wanted = (FilePermission) permission;
                int granted = 0;
                for (int i = 0; i < permissions.size(); i++) {
                    FilePermission p = (FilePermission) permissions.elementAt(i);
                    if (p.impliesPath(wanted)) granted |= p.mask;
                }
                return (granted & wanted.mask) == wanted.mask;
            }
            public Enumeration elements() { return permissions.elements(); }
        };
    }
}
