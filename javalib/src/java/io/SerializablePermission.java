package java.io;

/** A named permission without actions. */
public final class SerializablePermission extends java.security.BasicPermission {
    public SerializablePermission(String name) { super(name); }
    public SerializablePermission(String name, String actions) { super(name, actions); }
}
