package com.veltra.apps.m3g;

import java.io.ByteArrayOutputStream;
import java.io.File;
import java.io.FileInputStream;
import java.io.IOException;

import com.veltra.core.Log;
import com.veltra.hw.vid.Damage;
import com.veltra.hw.vid.NativeDisplay;

import javax.microedition.m3g.Graphics3D;
import javax.microedition.m3g.Loader;
import javax.microedition.m3g.Object3D;
import javax.microedition.m3g.World;

/**
 * Shows the World of a 3D scene file on the screen, animated: each frame the world is animated
 * to its time, rendered into the frame buffer and pushed to the display.
 * Arguments: the file (default "/sd/scene.m3g") and the milliseconds of world time a frame
 * moves on (default 40; 0 holds the world at time 0).
 */
public final class SceneViewer {
    static final int WIDTH = 176, HEIGHT = 220;

    private SceneViewer() {}

    static byte[] read(File f) throws IOException {
        FileInputStream in = new FileInputStream(f);
        try {
            ByteArrayOutputStream out = new ByteArrayOutputStream();
            byte[] buf = new byte[4096];
            int n;
            while ((n = in.read(buf)) > 0) out.write(buf, 0, n);
            return out.toByteArray();
        } finally {
            in.close();
        }
    }

    public static void main(String[] args) throws Exception {
        String path = args.length > 0 ? args[0] : "/sd/scene.m3g";
        int step = args.length > 1 ? Integer.parseInt(args[1]) : 40;
        File f = new File(path);
        // The card mounts a little after the applications start.
        for (int i = 0; i < 300 && !f.exists(); i++) Thread.sleep(100);
        if (!f.exists()) {
            Log.line("m3g: no scene at " + path);
            return;
        }
        World world = null;
        try {
            Object3D[] roots = Loader.load(read(f), 0);
            for (int i = 0; i < roots.length && world == null; i++)
                if (roots[i] instanceof World) world = (World) roots[i];
        } catch (IOException e) {
            Log.line("m3g: " + path + " does not load: " + e);
            return;
        }
        if (world == null) {
            Log.line("m3g: " + path + " holds no World");
            return;
        }
        NativeDisplay display = new NativeDisplay();
        short[] fb = display.frameBufferShorts();
        Damage all = new Damage(0, 0, WIDTH, HEIGHT);
        Graphics3D g = new Graphics3D();
        int time = 0;
        for (int frame = 1;; frame++) {
            world.animate(time);
            g.renderWorld(world, fb, WIDTH, HEIGHT);
            display.updateDisplay(0, all);
            if (frame == 1 || frame % 100 == 0) Log.line("m3g: frame " + frame + " shown");
            time += step;
            Thread.sleep(step > 0 ? step : 100);
        }
    }
}
