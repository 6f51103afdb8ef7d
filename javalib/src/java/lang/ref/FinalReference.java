package java.lang.ref;

/** The reference through which an object with a finalize method is kept until it has run. */
class FinalReference extends Reference {
    FinalReference(Object referent, ReferenceQueue queue) { super(referent, queue); }
}
