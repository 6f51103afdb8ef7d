package com.veltra.loader;

/** The loader of the handset's applications. */
public class VeltraClassLoader extends ClassLoader {
    public VeltraClassLoader(ClassLoader parent) { super(parent); }

    protected Class findClass(String name) throws ClassNotFoundException {
        throw new ClassNotFoundException(name);
    }
}
