package java.security;

/**
 * A permission that is its name alone. A name may end in "*" after a dot (or be "*"), which
 * implies every name that starts with what comes before the "*".
 */
public abstract class BasicPermission extends Permission {
    private final boolean wildcard;
    private final String prefix;

    public BasicPermission(String name) {
        super(name);
        if (name == null) throw new NullPointerException("name can't be null");
        if (name.length() == 0) throw new IllegalArgumentException("name can't be empty");
        wildcard = name.equals("*") || name.endsWith(".*");
        prefix = wildcard ? name.substring(0, name.length() - 1) : name;
    }
    public BasicPermission(String name, String actions) { this(name); }

    public boolean implies(Permission permission) {
        if (permission == null || permission.getClass() != getClass()) return false;
        return impliesName(permission.getName());
    }

    /** Whether this permission's name covers the other name. */
    final boolean impliesName(String other) {
        return wildcard ? other.startsWith(prefix) : other.equals(prefix);
    }

    public boolean equals(Object other) {
        return other == this || other != null && other.getClass() == getClass()
            && getName().equals(((BasicPermission) other).getName());
    }
    public int hashCode() { return getName().hashCode(); }
    public String getActions() { return ""; }

    public PermissionCollection newPermissionCollection() { return PermissionCollection.of(getClass()); }
}
