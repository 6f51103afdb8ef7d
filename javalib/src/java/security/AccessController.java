package java.security;

/** Privileged actions; the VM marks the caller's frame privileged while run() runs. */
public final class AccessController {
    private AccessController() {}
    public static native Object doPrivileged(PrivilegedAction action);
    public static native Object doPrivileged(PrivilegedAction action, AccessControlContext context);
    public static native Object doPrivileged(PrivilegedExceptionAction action)
        throws PrivilegedActionException;
    public static native Object doPrivileged(PrivilegedExceptionAction action,
                                             AccessControlContext context)
        throws PrivilegedActionException;

    /** The context of the calling stack; a privileged caller with neither domains nor a context gets an empty one. */
    public static AccessControlContext getContext() {
        AccessControlContext context = getStackAccessControlContext();
        return context != null ? context : new AccessControlContext(null);
    }

    private static native AccessControlContext getStackAccessControlContext();
    static native AccessControlContext getInheritedAccessControlContext();
}
