package r;

/** Natives the test binds to the VM's stack inspections. */
public class Probe {
    public static native Object stackContext();
    public static native Object[] classContext();
    public static native int loaderDepth();
    public static native int depthOf(String name);
    public static native ClassLoader currentLoader();
    public static native Class currentClass();
    public static native Object newInstanceOf(Class c);
    public static native int systemPrivileged();
}
