import com.veltra.grl.freetype.FreeTypeFace;
import com.veltra.grl.freetype.FreeTypeLibrary;
import com.veltra.grl.freetype.FreeTypeSize;

/**
 * The font objects' finalizers free their native faces and sizes: ROUNDS rounds of PER faces of
 * the font at PATH, each with a size (none with a fourth argument "faces"), dropped, open more
 * faces than the kernel heap holds at once. Prints "finalized faces N" when every round opened.
 */
public class FontFinalizeCheck {
    public static void main(String[] args) {
        String path = args[0];
        int rounds = Integer.parseInt(args[1]), per = Integer.parseInt(args[2]);
        boolean sizes = args.length < 4 || !args[3].equals("faces");
        FreeTypeLibrary lib = new FreeTypeLibrary();
        int opened = 0;
        for (int r = 0; r < rounds; r++) {
            for (int i = 0; i < per; i++) {
                FreeTypeFace face = new FreeTypeFace(lib, path);
                if (sizes) new FreeTypeSize(face, 12 + i % 8);
                opened++;
            }
            System.gc();
            System.runFinalization();
        }
        System.out.println("finalized faces " + opened);
    }
}
