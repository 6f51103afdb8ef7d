package com.veltra.core;

import java.lang.reflect.Field;
import java.lang.reflect.Method;

/** Engineering controls over the kernel and the VM. */
public final class VmControl {
    private VmControl() {}

    /**
     * "vrep_invalidate"; "jprocs" (answers the JProc objects of the process tree); "magic" with
     * extra "rebooton", "rebootoff", "gsodon", "gsodoff", "gsod0", "remoteon" or "remoteoff".
     * Any other command raises InternalError.
     */
    public static native Object command(String command, String extra);
    /** 4: crash screen wait (value - 1); 5: IP packet logging; 256, 257: WSP header switches. */
    public static native void setDebug(int kind, int value);
    public static native void nothing();
    /** which 0: public members, inherited ones included; 1: the class's own. Null when absent. */
    public static native Method findMethod(Class c, String name, Class[] parameterTypes, int which);
    public static native Field findField(Class c, String name, int which);
}
