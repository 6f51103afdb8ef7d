package com.veltra.nih.tegic;

/** Raised when the T9 layer cannot be initialised. */
public class T9Exception extends RuntimeException {
    public T9Exception() {
        super();
    }

    public T9Exception(String message) {
        super(message);
    }
}
