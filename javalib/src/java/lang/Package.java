package java.lang;

/** A package of loaded classes. */
public class Package {
    private final String name;

    private Package(String name) { this.name = name; }

    public String getName() { return name; }

    /** A package of the given name, for a class that was loaded from it. */
    static Package named(String name) { return new Package(name); }

    // Class archives carry no manifest attributes: the titles, versions and vendors are unknown
    // and no package is sealed.
    public String getSpecificationTitle() { return null; }
    public String getSpecificationVersion() { return null; }
    public String getSpecificationVendor() { return null; }
    public String getImplementationTitle() { return null; }
    public String getImplementationVersion() { return null; }
    public String getImplementationVendor() { return null; }
    public boolean isSealed() { return false; }
    public boolean isSealed(java.net.URL url) { return false; }

    /**
     * Whether the version getSpecificationVersion answers is the desired one or later, both
     * dotted sequences of decimal numbers; without a version it raises NumberFormatException.
     */
    public boolean isCompatibleWith(String desired) throws NumberFormatException {
        String have = getSpecificationVersion();
        if (have == null || have.length() < 1) throw new NumberFormatException("Empty version string");
        int[] a = version(have), b = version(desired);
        for (int i = 0; i < Math.max(a.length, b.length); i++) {
            int x = i < a.length ? a[i] : 0, y = i < b.length ? b[i] : 0;
            if (x != y) return x > y;
        }
        return true;
    }
    private static int[] version(String text) {
        java.util.StringTokenizer t = new java.util.StringTokenizer(text, ".", true);
        int[] parts = new int[t.countTokens() / 2 + 1];
        for (int i = 0; i < parts.length; i++) {
            String n = t.nextToken();
            parts[i] = Integer.parseInt(n);
            if (parts[i] < 0) throw new NumberFormatException("-" + n);
            if (t.hasMoreTokens()) t.nextToken();
        }
        return parts;
    }

    public int hashCode() { return name.hashCode(); }
    public String toString() { return "package " + name; }

    /** The package of that name if the boot loader loaded classes from it, else null. */
    public static Package getPackage(String name) {
        return getSystemPackage0(name) == null ? null : new Package(name);
    }

    /** Every package the boot loader loaded classes from. */
    public static Package[] getPackages() {
        String[] names = getSystemPackages0();
        Package[] packages = new Package[names.length];
        for (int i = 0; i < names.length; i++) {
            String n = names[i].replace('/', '.');
            packages[i] = new Package(n.endsWith(".") ? n.substring(0, n.length() - 1) : n);
        }
        return packages;
    }

    /** Where the boot loader found the package's classes, or null. */
    static native String getSystemPackage0(String name);
    static native String[] getSystemPackages0();
}
