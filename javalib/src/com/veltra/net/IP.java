package com.veltra.net;

/** The IP protocol as an object of its own (made bare by Protocols). */
public final class IP {
    private IP() {}
}
