import com.veltra.jproc.JProc;

/** The collections the handset's VM has run for this program; only loadable on the handset. */
final class HandsetCollections {
    static int count() {
        return JProc.current().statistics().collections();
    }
}
