package com.veltra.core;

import com.veltra.audio.AudioControl;
import com.veltra.os.DeviceEventListener;
import com.veltra.os.DeviceEventWaiter;
import com.veltra.os.OsEvent;
import com.veltra.os.OsEventListener;
import com.veltra.os.OsEventReader;
import com.veltra.os.input.InputQueue;
import com.veltra.os.input.InputThread;
import com.veltra.svc.pwr.PowerEventWaiter;
import com.veltra.svc.pwr.PowerListener;
import com.veltra.svc.pwr.PowerService;
import com.veltra.svc.pwr.PowerStatusData;

/**
 * The platform's start, the first Java code the VM runs. In this order: the system process's
 * finalizer thread (the VM started the reference handler), the OS event reader, the device
 * event waiters, the input thread, the power event waiter, the key sounds (a key with a DTMF
 * tone plays it while it is held, at the audio driver's key-tone volume), then the applications
 * of the application table. Each step's failure is printed on the debug channel and the others go on;
 * main then stays for good.
 */
public final class Init {
    private Init() {}

    /** One step of the start. */
    private abstract static class Step {
        final String name;
        Step(String name) { this.name = name; }
        abstract void run() throws Exception;
    }

    private static void step(Step step) {
        Log.line("Init: " + step.name);
        try {
            step.run();
        } catch (ThreadDeath death) {
            throw death;
        } catch (Throwable t) {
            Log.failure("Init: " + step.name, t);
        }
    }

    public static void main(String[] args) {
        final Platform platform = Platform.current;
        Log.line("Init: the Java platform starts");
        step(new Step("reference and finalizer threads") {
            void run() { java.lang.ref.Finalizer.StartFinalizerThread(); }
        });
        step(new Step("OS event reader") {
            void run() {
                OsEventReader reader = new OsEventReader();
                reader.addListener(null, new OsEventListener() {
                    public void osEvent(OsEvent e) {
                        Log.line((e.parsed() ? "OS event: " : "OS event text: ") + e.text);
                    }
                });
                com.veltra.comm.Ports.listen(reader); // javax.comm learns the serial ports
                reader.start();
                platform.osEvents = reader;
            }
        });
        step(new Step("device event waiters") {
            void run() {
                DeviceEventWaiter[] waiters = DeviceEventWaiter.makeAll();
                DeviceEventListener log = new DeviceEventListener() {
                    public void deviceEvent(String device, int state) {
                        Log.line("device event: " + device + " " + state);
                    }
                };
                for (int i = 0; i < waiters.length; i++) {
                    waiters[i].addListener(log);
                    waiters[i].start();
                }
                platform.devices = waiters;
            }
        });
        step(new Step("input thread") {
            void run() {
                InputThread input = new InputThread(InputQueue.system());
                input.setPriority(Thread.NORM_PRIORITY + 2);
                input.start();
                platform.input = input;
            }
        });
        step(new Step("power event waiter") {
            void run() {
                PowerEventWaiter power = new PowerEventWaiter(PowerService.getPowerStatus());
                power.addListener(new PowerListener() {
                    public void powerChanged(PowerStatusData s) {
                        Log.line("power event: source " + s.getSource() + " battery "
                                 + PowerStatusData.stateName(s.getBatteryState()) + " "
                                 + s.getLevel() + "% changes " + s.getChanges());
                    }
                });
                power.start();
                platform.power = power;
            }
        });
        step(new Step("key sounds") {
            void run() {
                AudioControl audio = new AudioControl();
                audio.setKeySoundMode(AudioControl.KEY_SOUND_DTMF);
                audio.setKeySoundVolume(AudioControl.KEY_SOUND_VOLUME);
                audio.setKeySoundsOn(true);
            }
        });
        step(new Step("applications") {
            void run() {
                AppTable table = AppTable.load();
                for (int i = 0; i < table.size(); i++) {
                    Log.line("Init: application " + table.names[i] + " " + table.classes[i]);
                    try {
                        table.start(i);
                    } catch (ThreadDeath death) {
                        throw death;
                    } catch (Throwable t) {
                        Log.failure("Init: application " + table.names[i], t);
                    }
                }
            }
        });
        Log.line("Init: started");
        Object forever = new Object();
        for (;;) {
            try {
                synchronized (forever) { forever.wait(); }
            } catch (InterruptedException e) {
                // main stays whatever happens
            }
        }
    }
}
