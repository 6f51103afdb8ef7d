package java.util;

import java.io.InputStream;

/**
 * Resources by locale. A bundle is a class of the bundle's name (a ResourceBundle) or a
 * ".properties" resource of that name; a bundle of a narrower locale has the wider ones as
 * parents, down to the base bundle. Finding one starts from the classes of the calling stack.
 */
public abstract class ResourceBundle {
    protected ResourceBundle parent;
    private Locale locale;

    public ResourceBundle() {}

    protected abstract Object handleGetObject(String key);
    public abstract Enumeration getKeys();

    protected void setParent(ResourceBundle parent) { this.parent = parent; }
    public Locale getLocale() { return locale; }

    /** The object of the key here or in a parent; a missing key is reported by the widest bundle. */
    public final Object getObject(String key) {
        Object o = handleGetObject(key);
        if (o != null) return o;
        if (parent != null) return parent.getObject(key);
        throw new MissingResourceException("Can't find resource for bundle " + getClass().getName() + ", key " + key, getClass().getName(), key);
    }
    public final String getString(String key) { return (String) getObject(key); }
    public final String[] getStringArray(String key) { return (String[]) getObject(key); }

    /** The classes of the calling stack, innermost first. */
    private static native Class[] getClassContext();

    /** The loader of the class that asks for a bundle (or null for the boot loader). */
    static ClassLoader callerLoader() {
        Class[] context = getClassContext();
        return context.length > 2 && context[2] != null ? context[2].getClassLoader() : null;
    }

    public static final ResourceBundle getBundle(String baseName) {
        return find(baseName, Locale.getDefault(), callerLoader());
    }
    public static final ResourceBundle getBundle(String baseName, Locale locale) {
        return find(baseName, locale, callerLoader());
    }
    public static ResourceBundle getBundle(String baseName, Locale locale, ClassLoader loader) {
        if (loader == null) throw new NullPointerException();
        return find(baseName, locale, loader);
    }

    private static ResourceBundle find(String baseName, Locale locale, ClassLoader loader) {
        if (baseName == null || locale == null) throw new NullPointerException();
        ResourceBundle base = load(baseName, loader);
        ResourceBundle found = chain(baseName, locale, loader, base);
        if (found == base && !locale.equals(Locale.getDefault()))
            found = chain(baseName, Locale.getDefault(), loader, base);
        if (found == null)
            throw new MissingResourceException("Can't find bundle for base name " + baseName + ", locale " + locale,
                                               baseName + "_" + locale, "");
        return found;
    }

    /** The narrowest bundle of the locale, its wider ones as parents, ending in base (may be null). */
    private static ResourceBundle chain(String baseName, Locale locale, ClassLoader loader, ResourceBundle base) {
        String[] parts = { locale.getLanguage(), locale.getCountry(), locale.getVariant() };
        ResourceBundle found = base;
        StringBuffer name = new StringBuffer(baseName);
        int depth = parts[2].length() > 0 ? 3 : parts[1].length() > 0 ? 2 : parts[0].length() > 0 ? 1 : 0;
        for (int i = 0; i < depth; i++) {
            name.append('_').append(parts[i]);
            ResourceBundle b = load(name.toString(), loader);
            if (b != null) {
                if (found != null && b.parent == null) b.setParent(found);
                if (b.locale == null) b.locale = localeOf(parts, i);
                found = b;
            }
        }
        if (base != null && base.locale == null) base.locale = new Locale("", "");
        return found;
    }

    private static Locale localeOf(String[] parts, int last) {
        return new Locale(parts[0], last >= 1 ? parts[1] : "", last >= 2 ? parts[2] : "");
    }

    /** The bundle class or properties resource of exactly that name, or null. */
    private static ResourceBundle load(String name, ClassLoader loader) {
        try {
            Class c = loader != null ? loader.loadClass(name) : Class.forName(name, true, null);
            if (ResourceBundle.class.isAssignableFrom(c)) return (ResourceBundle) c.newInstance();
        } catch (ClassNotFoundException e) {
            // no class of that name: try the properties
        } catch (InstantiationException e) {
            // not a bundle we can make
        } catch (IllegalAccessException e) {
            // not a bundle we can make
        }
        String resource = name.replace('.', '/') + ".properties";
        InputStream in = loader != null ? loader.getResourceAsStream(resource) : ClassLoader.getSystemResourceAsStream(resource);
        if (in == null) return null;
        try {
            return new PropertyResourceBundle(in);
        } catch (java.io.IOException e) {
            return null;
        }
    }
}
