package java.lang;

/** A loaded class. Its instance data is the VM's class block, so it declares no fields. */
public final class Class implements java.io.Serializable {
    private Class() {}
    public native String getName();
    public native boolean isInterface();
    public native boolean isArray();
    public native boolean isPrimitive();
    public native boolean isInstance(Object object);
    public native Class getSuperclass();
    public native ClassLoader getClassLoader();
    public static native Class forName(String name) throws ClassNotFoundException;
    public native Object newInstance() throws InstantiationException, IllegalAccessException;
    public String toString() { return (isInterface() ? "interface " : "class ") + getName(); }
}
