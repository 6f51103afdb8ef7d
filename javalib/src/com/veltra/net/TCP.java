package com.veltra.net;

/** The TCP protocol as an object of its own (made bare by Protocols). */
public final class TCP {
    private TCP() {}
}
