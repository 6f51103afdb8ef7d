package java.util;

import java.security.BasicPermission;
import java.security.Permission;

/** Access to a system property by name: "read", "write" or both. */
public final class PropertyPermission extends BasicPermission {
    private static final int READ = 1, WRITE = 2;
    private final int mask;

    public PropertyPermission(String name, String actions) {
        super(name, actions);
        mask = maskOf(actions);
    }

    private static int maskOf(String actions) {
        return com.veltra.core.ActionList.mask(actions, new String[] { "read", "write" });
    }

    public boolean implies(Permission permission) {
        if (!(permission instanceof PropertyPermission)) return false;
        PropertyPermission other = (PropertyPermission) permission;
        return (mask & other.mask) == other.mask && super.implies(other);
    }
    public boolean equals(Object other) {
        return other instanceof PropertyPermission && ((PropertyPermission) other).mask == mask
            && getName().equals(((PropertyPermission) other).getName());
    }
    public int hashCode() { return getName().hashCode(); }
    public String getActions() {
        return mask == (READ | WRITE) ? "read,write" : mask == READ ? "read" : "write";
    }
}
