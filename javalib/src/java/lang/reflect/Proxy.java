package java.lang.reflect;

import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.Map;
import java.util.WeakHashMap;

/** Classes made at run time that implement interfaces by handing every call to a handler. */
public class Proxy implements java.io.Serializable {
    protected InvocationHandler h;

    private static final Map cache = new WeakHashMap();   // loader -> (interface names -> class)
    private static final Object bootKey = new Object();
    private static final Map proxyClasses = new WeakHashMap();
    private static int nextNumber;

    private Proxy() {}

    protected Proxy(InvocationHandler h) { this.h = h; }

    public static Class getProxyClass(ClassLoader loader, Class[] interfaces)
        throws IllegalArgumentException {
        if (interfaces.length > 65535) throw new IllegalArgumentException("interface limit exceeded");
        StringBuffer key = new StringBuffer();
        HashSet seen = new HashSet();
        String packageName = null;
        for (int i = 0; i < interfaces.length; i++) {
            Class c = interfaces[i];
            String name = c.getName();
            Class visible;
            try {
                visible = Class.forName(name, false, loader);
            } catch (ClassNotFoundException e) {
                visible = null;
            }
            if (visible != c) throw new IllegalArgumentException(c + " is not visible from class loader");
            if (!c.isInterface()) throw new IllegalArgumentException(name + " is not an interface");
            if (!seen.add(c)) throw new IllegalArgumentException("repeated interface: " + name);
            if (!Modifier.isPublic(c.getModifiers())) {
                int dot = name.lastIndexOf('.');
                String p = dot < 0 ? "" : name.substring(0, dot + 1);
                if (packageName == null) packageName = p;
                else if (!packageName.equals(p))
                    throw new IllegalArgumentException("non-public interfaces from different packages");
            }
            key.append(name).append(';');
        }
        synchronized (cache) {
            Object loaderKey = loader == null ? bootKey : (Object) loader;
            Map classes = (Map) cache.get(loaderKey);
            if (classes == null) {
                classes = new HashMap();
                cache.put(loaderKey, classes);
            }
            String k = key.toString();
            Class made = (Class) classes.get(k);
            if (made != null) return made;
            String name = (packageName == null ? "" : packageName) + "$Proxy" + nextNumber++;
            byte[] bytes = ProxyClassWriter.write(name.replace('.', '/'), interfaces, methods(interfaces));
            made = defineClass0(loader, name, bytes, 0, bytes.length);
            classes.put(k, made);
            proxyClasses.put(made, null);
            return made;
        }
    }

    public static Object newProxyInstance(ClassLoader loader, Class[] interfaces, InvocationHandler h)
        throws IllegalArgumentException {
        if (h == null) throw new NullPointerException();
        Class c = getProxyClass(loader, interfaces);
        try {
            Constructor k = c.getConstructor(new Class[] { InvocationHandler.class });
            return k.newInstance(new Object[] { h });
        } catch (NoSuchMethodException e) {
            throw new InternalError(e.toString());
        } catch (IllegalAccessException e) {
            throw new InternalError(e.toString());
        } catch (InstantiationException e) {
            throw new InternalError(e.toString());
        } catch (InvocationTargetException e) {
            throw new InternalError(e.toString());
        }
    }

    public static boolean isProxyClass(Class c) {
        if (c == null) throw new NullPointerException();
        synchronized (cache) {
            return proxyClasses.containsKey(c);
        }
    }

    public static InvocationHandler getInvocationHandler(Object proxy) throws IllegalArgumentException {
        if (!isProxyClass(proxy.getClass())) throw new IllegalArgumentException("not a proxy instance");
        return ((Proxy) proxy).h;
    }

    /**
     * The methods the class implements: hashCode, equals and toString of Object, then each
     * interface's in turn; a method that several interfaces declare is taken once, with the
     * checked exceptions that all of them allow.
     */
    private static ProxyClassWriter.Entry[] methods(Class[] interfaces) {
        ArrayList list = new ArrayList();
        HashMap byKey = new HashMap();
        try {
            add(list, byKey, Object.class.getMethod("hashCode", new Class[0]));
            add(list, byKey, Object.class.getMethod("equals", new Class[] { Object.class }));
            add(list, byKey, Object.class.getMethod("toString", new Class[0]));
        } catch (NoSuchMethodException e) {
            throw new InternalError(e.toString());
        }
        for (int i = 0; i < interfaces.length; i++) {
            Method[] ms = interfaces[i].getMethods();
            for (int j = 0; j < ms.length; j++) add(list, byKey, ms[j]);
        }
        return (ProxyClassWriter.Entry[]) list.toArray(new ProxyClassWriter.Entry[list.size()]);
    }

    private static void add(ArrayList list, HashMap byKey, Method m) {
        if (Modifier.isStatic(m.getModifiers())) return;
        String key = m.getName() + ProxyClassWriter.parameterDescriptor(m.getParameterTypes());
        ProxyClassWriter.Entry known = (ProxyClassWriter.Entry) byKey.get(key);
        if (known == null) {
            known = new ProxyClassWriter.Entry(m);
            byKey.put(key, known);
            list.add(known);
            return;
        }
        if (known.method.getReturnType() != m.getReturnType())
            throw new IllegalArgumentException("methods with same signature " + key
                                               + " but incompatible return types");
        known.narrowExceptions(m.getExceptionTypes());
    }

    private static native Class defineClass0(ClassLoader loader, String name, byte[] b, int off, int len);
}
