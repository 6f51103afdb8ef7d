package com.veltra.net;

/** The ICMP protocol as an object of its own (made bare by Protocols). */
public final class ICMP {
    private ICMP() {}
}
