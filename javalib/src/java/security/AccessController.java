package java.security;

/** Privileged actions; the VM marks the caller's frame privileged while run() runs. */
public final class AccessController {
    private AccessController() {}
    public static native Object doPrivileged(PrivilegedAction action);
    public static native Object doPrivileged(PrivilegedExceptionAction action)
        throws PrivilegedActionException;
    public static native AccessControlContext getContext();
}
