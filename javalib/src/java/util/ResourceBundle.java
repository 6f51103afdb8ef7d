package java.util;

/** Resources by locale; finding one starts from the classes of the calling stack. */
public abstract class ResourceBundle {
    protected ResourceBundle() {}

    protected abstract Object handleGetObject(String key);

    public final Object getObject(String key) {
        Object o = handleGetObject(key);
        if (o == null) throw new MissingResourceException("Can't find resource for bundle " + getClass().getName() + ", key " + key, getClass().getName(), key);
        return o;
    }

    /** The classes of the calling stack, innermost first. */
    private static native Class[] getClassContext();

    /** The loader of the class that asks for a bundle (or null for the boot loader). */
    static ClassLoader callerLoader() {
        Class[] context = getClassContext();
        return context.length > 2 && context[2] != null ? context[2].getClassLoader() : null;
    }
}
