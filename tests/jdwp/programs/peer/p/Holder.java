package p;

/** Two int fields for ObjectReference SetValues. */
public class Holder {
    int a = 1;
    int b = 2;
}
