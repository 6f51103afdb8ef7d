package java.security;

import java.util.Enumeration;
import java.util.Vector;

/** A set of permissions of one kind. */
public abstract class PermissionCollection implements java.io.Serializable {
    private boolean readOnly;

    public PermissionCollection() {}

    public abstract void add(Permission permission);
    public abstract boolean implies(Permission permission);
    public abstract Enumeration elements();

    public void setReadOnly() { readOnly = true; }
    public boolean isReadOnly() { return readOnly; }

    public String toString() {
        StringBuffer b = new StringBuffer(super.toString()).append(" (\n");
        for (Enumeration e = elements(); e.hasMoreElements();) b.append(' ').append(e.nextElement()).append('\n');
        return b.append(")\n").toString();
    }

    /** The collection of permissions that only a permission of the collection can imply. */
    static final class Listed extends PermissionCollection {
        private final Class kind;
        private final Vector permissions = new Vector();

        Listed(Class kind) { this.kind = kind; }

        public void add(Permission permission) {
            if (isReadOnly()) throw new SecurityException("attempt to add a Permission to a readonly PermissionCollection");
            if (permission.getClass() != kind) throw new IllegalArgumentException("invalid permission: " + permission);
            permissions.addElement(permission);
        }
        public boolean implies(Permission permission) {
            for (int i = 0; i < permissions.size(); i++)
                if (((Permission) permissions.elementAt(i)).implies(permission)) return true;
            return false;
        }
        public Enumeration elements() { return permissions.elements(); }
    }

    /** A collection that holds permissions of the given class. */
    static PermissionCollection of(Class kind) { return new Listed(kind); }
}
