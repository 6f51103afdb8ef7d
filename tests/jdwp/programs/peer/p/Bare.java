package p;

/** Compiled without debug attributes: no source file name. */
public class Bare {
    static int x = 5;
}
