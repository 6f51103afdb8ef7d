package java.lang.reflect;

/** The access flags of classes and members, and their names. */
public class Modifier {
    public static final int PUBLIC = 0x1, PRIVATE = 0x2, PROTECTED = 0x4, STATIC = 0x8, FINAL = 0x10,
        SYNCHRONIZED = 0x20, VOLATILE = 0x40, TRANSIENT = 0x80, NATIVE = 0x100, INTERFACE = 0x200,
        ABSTRACT = 0x400, STRICT = 0x800;

    public Modifier() {}

    public static boolean isPublic(int mod) { return (mod & PUBLIC) != 0; }
    public static boolean isPrivate(int mod) { return (mod & PRIVATE) != 0; }
    public static boolean isProtected(int mod) { return (mod & PROTECTED) != 0; }
    public static boolean isStatic(int mod) { return (mod & STATIC) != 0; }
    public static boolean isFinal(int mod) { return (mod & FINAL) != 0; }
    public static boolean isSynchronized(int mod) { return (mod & SYNCHRONIZED) != 0; }
    public static boolean isVolatile(int mod) { return (mod & VOLATILE) != 0; }
    public static boolean isTransient(int mod) { return (mod & TRANSIENT) != 0; }
    public static boolean isNative(int mod) { return (mod & NATIVE) != 0; }
    public static boolean isInterface(int mod) { return (mod & INTERFACE) != 0; }
    public static boolean isAbstract(int mod) { return (mod & ABSTRACT) != 0; }
    public static boolean isStrict(int mod) { return (mod & STRICT) != 0; }

    private static final int[] ORDER = { PUBLIC, PROTECTED, PRIVATE, ABSTRACT, STATIC, FINAL, TRANSIENT, VOLATILE,
        SYNCHRONIZED, NATIVE, STRICT, INTERFACE };
    private static final String[] NAMES = { "public", "protected", "private", "abstract", "static", "final",
        "transient", "volatile", "synchronized", "native", "strictfp", "interface" };

    /** The names of the flags set, in the canonical order, separated by spaces. */
    public static String toString(int mod) {
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < ORDER.length; i++) {
            if ((mod & ORDER[i]) == 0) continue;
            if (b.length() > 0) b.append(' ');
            b.append(NAMES[i]);
        }
        return b.toString();
    }

    /** A type's name as the language writes it: "int[][]", "java.lang.String". */
    static String typeName(Class type) {
        int dims = 0;
        while (type.isArray()) {
            dims++;
            type = type.getComponentType();
        }
        StringBuffer b = new StringBuffer(type.getName());
        for (int i = 0; i < dims; i++) b.append("[]");
        return b.toString();
    }

    static void list(StringBuffer b, Class[] types) {
        for (int i = 0; i < types.length; i++) {
            if (i > 0) b.append(',');
            b.append(typeName(types[i]));
        }
    }

    static boolean sameTypes(Class[] a, Class[] b) {
        if (a.length != b.length) return false;
        for (int i = 0; i < a.length; i++)
            if (a[i] != b[i]) return false;
        return true;
    }
}
