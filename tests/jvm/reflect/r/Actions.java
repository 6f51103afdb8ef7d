package r;

import java.io.IOException;
import java.security.AccessController;
import java.security.PrivilegedAction;
import java.security.PrivilegedActionException;
import java.security.PrivilegedExceptionAction;

/** Privileged actions that return, throw a checked exception and throw a runtime exception. */
public class Actions {
    public static Object value() {
        return AccessController.doPrivileged(new PrivilegedAction() {
            public Object run() { return "ran"; }
        });
    }
    public static Object checked() throws PrivilegedActionException {
        return AccessController.doPrivileged(new PrivilegedExceptionAction() {
            public Object run() throws Exception { throw new IOException("denied"); }
        });
    }
    public static Object unchecked() {
        return AccessController.doPrivileged(new PrivilegedAction() {
            public Object run() { throw new IllegalStateException("state"); }
        });
    }
    /** The stack's context seen from inside an action of class DomainB. */
    public static Object contextInAction() {
        return AccessController.doPrivileged(new DomainB());
    }
}
