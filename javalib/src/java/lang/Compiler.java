package java.lang;

/** The hook for a compiler to native code; this VM interprets, so every request does nothing. */
public final class Compiler {
    private Compiler() {}

    public static boolean compileClass(Class c) { return false; }
    public static boolean compileClasses(String name) { return false; }
    public static Object command(Object any) { return null; }
    public static void enable() {}
    public static void disable() {}
}
