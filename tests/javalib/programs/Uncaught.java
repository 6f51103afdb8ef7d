/** A thread that dies of an exception: its trace goes to standard error, never standard output. */
public class Uncaught {
    public static void main(String[] args) throws Exception {
        Thread t = new Thread(new Runnable() {
            public void run() {
                throw (IllegalStateException) new IllegalStateException("worker failed").initCause(new ArithmeticException("/ by zero"));
            }
        }, "worker");
        t.start();
        t.join();
        System.out.println("main goes on");
        System.err.println("to stderr");
        Object o = "text";
        Integer i = (Integer) o;
    }
}
