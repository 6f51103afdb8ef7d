package java.lang;

/** A package of loaded classes. */
public class Package {
    private final String name;

    private Package(String name) { this.name = name; }

    public String getName() { return name; }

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
