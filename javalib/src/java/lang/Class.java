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

    /** The public member classes and interfaces of this class and of its superclasses. */
    public Class[] getClasses() {
        java.util.ArrayList found = new java.util.ArrayList();
        for (Class c = this; c != null; c = c.getSuperclass()) {
            Class[] declared = c.getDeclaredClasses();
            for (int i = 0; i < declared.length; i++)
                if (java.lang.reflect.Modifier.isPublic(declared[i].getModifiers())) found.add(declared[i]);
        }
        return (Class[]) found.toArray(new Class[found.size()]);
    }

    /** The package of the class, or null for an array, a primitive type or the unnamed package. */
    public Package getPackage() {
        if (isArray() || isPrimitive()) return null;
        String name = getName();
        int dot = name.lastIndexOf('.');
        return dot < 0 ? null : Package.named(name.substring(0, dot));
    }

    /** Whether assertions of this class are on: as its loader was told, off for the boot loader's. */
    public boolean desiredAssertionStatus() {
        ClassLoader loader = getClassLoader();
        return loader != null && loader.desiredAssertionStatus(getName());
    }

    /**
     * A resource beside the class: a name without a leading "/" is taken in the class's package;
     * null when there is none.
     */
    public java.io.InputStream getResourceAsStream(String name) {
        name = resourceName(name);
        ClassLoader loader = getClassLoader();
        return loader == null ? ClassLoader.getSystemResourceAsStream(name) : loader.getResourceAsStream(name);
    }

    /** The same resource as a URL, or null. */
    public java.net.URL getResource(String name) {
        name = resourceName(name);
        ClassLoader loader = getClassLoader();
        return loader == null ? ClassLoader.getSystemResource(name) : loader.getResource(name);
    }

    private String resourceName(String name) {
        if (name.startsWith("/")) {
            name = name.substring(1);
        } else {
            Class c = this;
            while (c.isArray()) c = c.getComponentType();
            String n = c.getName();
            int dot = n.lastIndexOf('.');
            if (dot >= 0) name = n.substring(0, dot).replace('.', '/') + "/" + name;
        }
        return name;
    }
}
