"""Keys that choose an entry of a console list dialog: the dialog draws its highlighted choice in
red ink, so the screenshot tells where the cursor is, and only the keys that move it from there
are pressed, each once the screen shows the one before took effect. Where the screen shows no
choice of the dialog highlighted yet (it is not drawn yet), the keys wait until it does."""
import os
import time

UP, DOWN, SELECT = "0xE0B2", "0xE0B3", "0xE0B5"
HIGHLIGHT = (255, 0, 0)
# The room a choice has on its row: the console's width less one column.
ROOM = 176 // 7 - 1

# The dialogs' choices, as their screens show them.
SELF_TEST = ["Camera", "SD Card", "IRDA", "Bluetooth", "LEDs", "LCD Display", "Keyboard", "Sound",
             "Power Management", "GSM", "Burn", "Assign Addresses", "Show Addresses",
             "GSM Output -> USB", "RTC Test", "Clear User Data", "Power Off", "Reboot"]
LEDS = ["LCD backlight toggle", "Keypad backlight toggle", "Green LED toggle", "Red LED toggle",
        "Vibrator toggle", "Camera Flash toggle", "Back to Self-test Menu"]
GSM = ["Verify SIM card", "Make a Call", "Read IMEI/IMSI", "Return"]
IRDA = ["Start Transmitting", "Start Receiving", "Back to Self-test Menu"]


class DialogKeys:
    """h: the BootedHandset; text: a ScreenText."""

    def __init__(self, h, text):
        self.h, self.text = h, text

    def cursor(self, choices, seconds, want=None):
        """The index of the highlighted choice once the screen shows one of choices (or the
        one of index want) highlighted, within seconds; else None."""
        end = time.time() + seconds
        while True:
            path = self.h.screenshot()
            lines, rows = self.text.read(path, HIGHLIGHT)
            os.unlink(path)
            for r in rows:
                got = lines[r].strip()
                hits = [i for i, c in enumerate(choices) if c[:ROOM] == got]
                if len(hits) == 1 and want in (None, hits[0]):
                    return hits[0]
            if time.time() >= end:
                return None
            time.sleep(0.1)

    def choose(self, index, choices, after=1.0):
        """Moves the highlight to choices[index] a key at a time, each key once the screen shows
        that the one before took effect, selects it and pauses `after` seconds (0 for a caller
        that waits for the next screen itself). False when the screen shows no choice of the
        dialog highlighted within 30 s, or the highlight does not reach the choice."""
        at = self.cursor(choices, 30.0)
        for _ in range(3 * len(choices)):
            if at is None or at == index:
                break
            step = 1 if index > at else -1
            self.h.key(DOWN if step > 0 else UP, 0)
            got = self.cursor(choices, 10.0, at + step)
            at = got if got is not None else self.cursor(choices, 2.0)
        if at != index:
            return False
        self.h.key(SELECT, after)
        return True
