package java.security;

/** A named access to a resource, and the actions it allows. */
public abstract class Permission implements Guard, java.io.Serializable {
    private String name;

    public Permission(String name) { this.name = name; }

    /** With no security manager installed every access is allowed. */
    public void checkGuard(Object object) throws SecurityException {}

    public abstract boolean implies(Permission permission);
    public abstract boolean equals(Object other);
    public abstract int hashCode();
    public abstract String getActions();

    public final String getName() { return name; }

    public PermissionCollection newPermissionCollection() { return null; }

    public String toString() {
        String actions = getActions();
        return "(" + getClass().getName() + " " + name
            + (actions == null || actions.length() == 0 ? "" : " " + actions) + ")";
    }
}
