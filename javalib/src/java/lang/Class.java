package java.lang;

/** A loaded class. Its instance data is the VM's class block, so it declares no fields. */
public final class Class implements java.io.Serializable {
    private Class() {}

    public static Class forName(String name) throws ClassNotFoundException {
        return forName0(name, true, ClassLoader.getCallerClassLoader());
    }
    public static Class forName(String name, boolean initialize, ClassLoader loader)
            throws ClassNotFoundException {
        return forName0(name, initialize, loader);
    }
    public Object newInstance() throws InstantiationException, IllegalAccessException {
        return newInstance0();
    }
    public ClassLoader getClassLoader() { return getClassLoader0(); }
    public String toString() {
        return isPrimitive() ? getName() : (isInterface() ? "interface " : "class ") + getName();
    }

    private static native Class forName0(String name, boolean initialize, ClassLoader loader)
            throws ClassNotFoundException;
    private native Object newInstance0() throws InstantiationException, IllegalAccessException;
    public native boolean isInstance(Object object);
    public native boolean isAssignableFrom(Class other);
    public native boolean isInterface();
    public native boolean isArray();
    public native boolean isPrimitive();
    public native String getName();
    private native ClassLoader getClassLoader0();
    public native Class getSuperclass();
    public native Class[] getInterfaces();
    public native Class getComponentType();
    public native int getModifiers();
    public native Object[] getSigners();
    native void setSigners(Object[] signers);
    public native Class getDeclaringClass();
    private native java.security.ProtectionDomain getProtectionDomain0();
    native void setProtectionDomain0(java.security.ProtectionDomain domain);
    static native Class getPrimitiveClass(String name);
    private native java.lang.reflect.Field[] getFields0(int which);
    private native java.lang.reflect.Method[] getMethods0(int which);
    private native java.lang.reflect.Constructor[] getConstructors0(int which);
    private native java.lang.reflect.Field getField0(String name, int which)
            throws NoSuchFieldException;
    private native java.lang.reflect.Method getMethod0(String name, Class[] parameterTypes, int which)
            throws NoSuchMethodException;
    private native java.lang.reflect.Constructor getConstructor0(Class[] parameterTypes, int which)
            throws NoSuchMethodException;
    private native Class[] getDeclaredClasses0();

    public java.security.ProtectionDomain getProtectionDomain() { return getProtectionDomain0(); }

    private static final int PUBLIC = 0, DECLARED = 1;

    public java.lang.reflect.Field[] getFields() { return getFields0(PUBLIC); }
    public java.lang.reflect.Field[] getDeclaredFields() { return getFields0(DECLARED); }
    public java.lang.reflect.Method[] getMethods() { return getMethods0(PUBLIC); }
    public java.lang.reflect.Method[] getDeclaredMethods() { return getMethods0(DECLARED); }
    public java.lang.reflect.Constructor[] getConstructors() { return getConstructors0(PUBLIC); }
    public java.lang.reflect.Constructor[] getDeclaredConstructors() { return getConstructors0(DECLARED); }
    public java.lang.reflect.Field getField(String name) throws NoSuchFieldException {
        return getField0(name, PUBLIC);
    }
    public java.lang.reflect.Field getDeclaredField(String name) throws NoSuchFieldException {
        return getField0(name, DECLARED);
    }
    public java.lang.reflect.Method getMethod(String name, Class[] parameterTypes) throws NoSuchMethodException {
        return getMethod0(name, parameterTypes, PUBLIC);
    }
    public java.lang.reflect.Method getDeclaredMethod(String name, Class[] parameterTypes)
            throws NoSuchMethodException {
        return getMethod0(name, parameterTypes, DECLARED);
    }
    public java.lang.reflect.Constructor getConstructor(Class[] parameterTypes) throws NoSuchMethodException {
        return getConstructor0(parameterTypes, PUBLIC);
    }
    public java.lang.reflect.Constructor getDeclaredConstructor(Class[] parameterTypes)
            throws NoSuchMethodException {
        return getConstructor0(parameterTypes, DECLARED);
    }
    public Class[] getDeclaredClasses() { return getDeclaredClasses0(); }
}
