package com.veltra.net.url;

import java.io.FileNotFoundException;
import java.io.IOException;
import java.io.InputStream;
import java.net.URL;
import java.net.URLConnection;
import java.net.URLStreamHandler;

/** "resource:/NAME" URLs: a resource of the class archive, as ClassLoader.getSystemResource names it. */
final class ResourceHandler extends URLStreamHandler {
    protected URLConnection openConnection(URL u) throws IOException {
        return new URLConnection(u) {
            private byte[] bytes;

            public void connect() throws IOException {
                if (connected) return;
                String name = FileConnection.decode(url.getPath());
                if (name.startsWith("/")) name = name.substring(1);
                bytes = ClassLoader.getSystemResourceBytes(name);
                if (bytes == null) throw new FileNotFoundException(url.toString());
                connected = true;
            }

            public InputStream getInputStream() throws IOException {
                connect();
                return new java.io.ByteArrayInputStream(bytes);
            }

            public String getHeaderField(String name) {
                try {
                    connect();
                } catch (IOException e) {
                    return null;
                }
                if (name.equalsIgnoreCase("content-length")) return String.valueOf(bytes.length);
                if (name.equalsIgnoreCase("content-type")) {
                    String t = URLConnection.guessContentTypeFromName(url.getPath());
                    return t != null ? t : "content/unknown";
                }
                return null;
            }
        };
    }
}
