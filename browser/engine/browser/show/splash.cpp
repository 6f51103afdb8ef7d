// The splash: the client's version screen and the attribution screen, each shown for the
// splash time, then the events kept for its end.
#include "browser/engine/browser/show/show.h"

#include "browser/engine/browser/browser.h"
#include "browser/engine/browser/timers/timers.h"

const ShowListener* show_listener();

int32_t SplashIsRunning() {
    ShowState* s = ShowGetState();
    return s && s->splashTimer != 0;
}

void SplashSkip() {
    if (ShowState* s = ShowGetState()) s->splashDone = 1;
}

void SplashShowScreen(int32_t n) {
    ShowState* s = ShowGetState();
    if (!s) return;
    s->splashScreen = int16_t(n == 1 || n == 2 ? n : 0);
    const ShowListener* l = show_listener();
    if (s->splashScreen && l && l->splash) l->splash(s->splashScreen);
}

void SplashStartTimer() {
    ShowState* s = ShowGetState();
    if (!s) return;
    int32_t ms = BrowserConfigGetIntDefault("browser:splashtime", 500);
    if (ms <= 0) {
        SplashShowScreen(0); // no splash at all
        return;
    }
    s->splashTimer = TimerStartFunc(ms, 0, 0);
}

int32_t SplashStart(int32_t versionScreen) {
    ShowState* s = ShowGetState();
    if (!s || s->splashTimer) return 0;
    // A splash time of 0 shows no screen at all.
    if (versionScreen && BrowserConfigGetIntDefault("browser:splashtime", 500) > 0)
        SplashShowScreen(1);
    SplashStartTimer();
    return 1;
}

void SplashKeepEvent(uint16_t type, uint32_t code) {
    ShowState* s = ShowGetState();
    if (!s) return;
    if (type == 65) s->deferred65 = code;
    if (type == 96) s->deferred96 = code;
}

void SplashTimerFired(uint32_t, uint32_t) {
    ShowState* s = ShowGetState();
    if (!s) return;
    s->splashTimer = 0;
    if (s->splashScreen == 0) return;
    SplashShowScreen(s->splashScreen + 1);
    if (s->splashScreen) {
        SplashStartTimer();
        return;
    }
    s->splashDone = 1;
    // The display waits for the splash: it resumes by the reason kept when it was put off (a
    // reason that was dropped, by the home key, resumes it plainly).
    uint32_t resume = s->deferred65;
    if (!resume && browser_globals_ptr)
        resume = browser_globals_ptr->resumptionReason
                     ? uint32_t(browser_globals_ptr->resumptionReason)
                     : 6;
    if (resume) BrowserPostEventEx(65, resume, 0);
    if (s->deferred96) BrowserPostEventEx(96, s->deferred96, 0);
    s->deferred96 = 0;
}
