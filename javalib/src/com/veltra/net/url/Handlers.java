package com.veltra.net.url;

import java.net.URLStreamHandler;

/** The handset's own URL protocols: "http", "file" and "resource" (the class archive's resources). */
public final class Handlers {
    private Handlers() {}

    public static URLStreamHandler builtIn(String protocol) {
        if (protocol.equals("http")) return new HttpHandler();
        if (protocol.equals("file")) return new FileHandler();
        if (protocol.equals("resource")) return new ResourceHandler();
        return null;
    }
}
