package java.lang.reflect;

/** What a proxy instance hands each call to. */
public interface InvocationHandler {
    Object invoke(Object proxy, Method method, Object[] args) throws Throwable;
}
