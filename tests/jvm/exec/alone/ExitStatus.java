// System.exit with the status given as the argument, after a line on standard output; the
// runner must end with that status and print no exception.
public class ExitStatus {
    public static void main(String[] args) {
        System.out.println("exiting with " + args[0]);
        System.exit(Integer.parseInt(args[0]));
        System.out.println("not reached");
    }
}
