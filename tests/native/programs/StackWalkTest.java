/** Natives that read the calling stack: security manager, packages, reflection. */
public class StackWalkTest {
    static class Manager extends SecurityManager {
        Class[] context() { return getClassContext(); }
        int depthOf(String name) { return classDepth(name); }
        ClassLoader loader() { return currentClassLoader(); }
        Class loaded() { return currentLoadedClass(); }
        int loaderDepth() { return classLoaderDepth(); }
    }

    static Class callerOfMe() { return sun.reflect.Reflection.getCallerClass(2); }
    static Class me() { return sun.reflect.Reflection.getCallerClass(1); }

    static class Marshal extends sun.rmi.server.MarshalInputStream {
        static ClassLoader latest() { return latestUserDefinedLoader(); }
    }

    public static void main(String[] args) {
        Manager m = new Manager();
        Class[] context = m.context();
        Check.same("innermost: the manager's method", context[0], Manager.class);
        Check.same("then its caller", context[1], StackWalkTest.class);
        Check.eq("nothing else", context.length, 2);
        Check.eq("classDepth of the caller", m.depthOf("StackWalkTest"), 1);
        Check.eq("classDepth of the manager", m.depthOf("StackWalkTest$Manager"), 0);
        Check.eq("classDepth with slashes", m.depthOf("java/lang/String"), -1);
        Check.eq("classDepth of an absent class", m.depthOf("java.lang.Thread"), -1);
        Check.same("currentClassLoader", m.loader(), StackWalkTest.class.getClassLoader());
        Check.same("currentLoadedClass", m.loaded(), Manager.class);
        // the class library's classLoaderDepth (no loader) calls the native: the manager is next
        Check.eq("classLoaderDepth", m.loaderDepth(), 1);

        Check.eq("the boot loader's package", Package.getPackage("java.lang") != null, true);
        Check.eq("a package it never loaded", Package.getPackage("no.such") == null, true);
        Package[] all = Package.getPackages();
        boolean lang = false;
        for (int i = 0; i < all.length; i++) lang |= all[i].getName().equals("java.lang");
        Check.eq("java.lang among the packages", lang, true);

        Check.same("getCallerClass(1)", me(), StackWalkTest.class);
        Check.same("getCallerClass(2)", Via.call(), Via.class);
        Check.same("getCallerClass(0)", sun.reflect.Reflection.getCallerClass(0), sun.reflect.Reflection.class);
        Check.eq("getClassAccessFlags(int)", sun.reflect.Reflection.getClassAccessFlags(int.class), 1041);
        Check.eq("getClassAccessFlags(String)", sun.reflect.Reflection.getClassAccessFlags(String.class) & 0x11, 0x11);
        Check.same("latestUserDefinedLoader", Marshal.latest(), StackWalkTest.class.getClassLoader());
        Check.done();
    }

    static class Via {
        static Class call() { return callerOfMe(); }
    }
}
