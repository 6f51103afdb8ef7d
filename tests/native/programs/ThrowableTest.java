/** Throwable natives: what a recorded stack holds, and the elements made from it. */
public class ThrowableTest {
    static class Plain extends Exception {
        Plain() { super("plain"); }
    }

    static class Deeper extends Plain {
        Deeper() { super(); }
        Deeper(int depth) { this(); }
    }

    static class Factory {
        /** A throwable made in a constructor of another class keeps that constructor's frame. */
        Throwable made;
        Factory() { made = new Throwable("in a constructor"); }
    }

    static class Initialised {
        static Throwable made = new Throwable("in an initialiser");
    }

    static Throwable madeHere() { return new Throwable("here"); }

    static Throwable madeDeeper() { return new Deeper(3); }

    static String frame(StackTraceElement e) {
        return e.getClassName() + "." + e.getMethodName();
    }

    public static void main(String[] args) {
        StackTraceElement[] t = madeHere().getStackTrace();
        Check.eq("the first frame is the maker", frame(t[0]), "ThrowableTest.madeHere");
        Check.eq("then its caller", frame(t[1]), "ThrowableTest.main");
        Check.eq("and nothing below main", t.length, 2);
        Check.eq("file", t[0].getFileName(), "ThrowableTest.java");
        Check.eq("line", t[0].getLineNumber(), 22);
        Check.eq("caller's line", t[1].getLineNumber(), 31);

        t = madeDeeper().getStackTrace();
        Check.eq("constructor chains are left out", frame(t[0]), "ThrowableTest.madeDeeper");

        t = new Factory().made.getStackTrace();
        Check.eq("another object's constructor stays", frame(t[0]), "ThrowableTest$Factory.<init>");
        Check.eq("another object's constructor caller", frame(t[1]), "ThrowableTest.main");

        t = Initialised.made.getStackTrace();
        Check.eq("an initialiser's frame", frame(t[0]), "ThrowableTest$Initialised.<clinit>");
        Check.eq("an initialiser's file", t[0].getFileName(), "ThrowableTest.java");
        Check.eq("an initialiser's line", t[0].getLineNumber(), 19);
        Check.eq("below the initialiser", frame(t[1]), "ThrowableTest.main");

        Throwable refilled = madeHere();
        refilled.getStackTrace();
        Check.same("fillInStackTrace answers its receiver", refilled.fillInStackTrace(), refilled);
        t = refilled.getStackTrace();
        Check.eq("a new fill replaces the elements", frame(t[0]), "ThrowableTest.main");

        int[] a = new int[1];
        Throwable vm = null;
        try {
            a[2] = 0;
        } catch (ArrayIndexOutOfBoundsException e) {
            vm = e;
        }
        t = vm.getStackTrace();
        Check.eq("an exception the VM raised", frame(t[0]), "ThrowableTest.main");
        Check.eq("its line", t[0].getLineNumber(), 61);
        Check.eq("the element's text", t[0].toString(), "ThrowableTest.main(ThrowableTest.java:61)");

        Throwable library = null;
        try {
            "abc".substring(5);
        } catch (StringIndexOutOfBoundsException e) {
            library = e;
        }
        t = library.getStackTrace();
        Check.eq("a class library frame", frame(t[0]), "java.lang.String.substring");
        Check.eq("its file", t[0].getFileName(), "String.java");
        Check.eq("then the caller", frame(t[t.length - 1]), "ThrowableTest.main");

        t = NoLines.make().getStackTrace();
        Check.eq("a class without debugging attributes", frame(t[0]), "NoLines.make");
        Check.eq("has no line", t[0].getLineNumber(), -1);
        Check.eq("nor file", t[0].getFileName(), null);
        Check.eq("the call's bytecode offset shows", t[0].toString(), "NoLines.make(pc=6)");
        t = NoLines.outer().getStackTrace();
        Check.eq("offset 0", t[1].toString(), "NoLines.outer(pc=0)");

        Throwable nativeFrame = null;
        try {
            System.arraycopy(null, 0, a, 0, 1);
        } catch (NullPointerException e) {
            nativeFrame = e;
        }
        t = nativeFrame.getStackTrace();
        Check.eq("a stack native has no frame of its own", frame(t[0]), "ThrowableTest.main");
        Check.done();
    }
}
