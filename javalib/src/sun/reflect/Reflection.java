package sun.reflect;

/** The classes of the calling stack and the stored access flags of classes. */
public class Reflection {
    private Reflection() {}

    /** The class at that depth of the calling stack: 0 this class, 1 the caller, 2 its caller. */
    public static native Class getCallerClass(int depth);
    /** The access flags as the class file stores them (1041 for a primitive class). */
    public static native int getClassAccessFlags(Class c);
}
