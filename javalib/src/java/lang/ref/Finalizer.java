package java.lang.ref;

/** Registers every new object of a class with a finalize method (called by the VM). */
final class Finalizer extends FinalReference {
    private Finalizer(Object referent) { super(referent, null); }

    static void register(Object object) { new Finalizer(object); }

    void runFinalizer() {
        Object object = get();
        clear();
        if (object != null) invokeFinalizeMethod(object);
    }

    private static native void invokeFinalizeMethod(Object object);
}
