package p;

/** Fields for ObjectReference SetValues: two ints, and a byte and a short a store must widen. */
public class Holder {
    int a = 1;
    int b = 2;
    byte c = 3;
    short d = 4;
}
