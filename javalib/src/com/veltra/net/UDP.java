package com.veltra.net;

/** The UDP protocol as an object of its own (made bare by Protocols). */
public final class UDP {
    private UDP() {}
}
