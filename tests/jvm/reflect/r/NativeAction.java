package r;

import java.security.PrivilegedAction;

/** An action whose run the test binds to a native, so no Java frame of a loader's class runs. */
public class NativeAction implements PrivilegedAction {
    public native Object run();
}
