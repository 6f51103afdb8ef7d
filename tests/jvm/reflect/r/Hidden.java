package r;

/** A class whose no-argument constructor only its own package may call. */
public class Hidden {
    Hidden() {}
}
