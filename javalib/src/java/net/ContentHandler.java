package java.net;

import java.io.IOException;

/** Turns a connection's content into an object. */
public abstract class ContentHandler {
    public ContentHandler() {}

    public abstract Object getContent(URLConnection urlc) throws IOException;

    public Object getContent(URLConnection urlc, Class[] classes) throws IOException {
        Object o = getContent(urlc);
        for (int i = 0; i < classes.length; i++)
            if (classes[i].isInstance(o)) return o;
        return null;
    }
}
