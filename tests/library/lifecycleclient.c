/* SPDX-License-Identifier: MIT */
/* A plain C client that loads the library at run time, as a program would:
 * dlopen(), register, connect to the modem of the default device world, send
 * requests, and then leave while answers are still on their way.
 *
 *   lifecycleclient LIBRARY cycles N   N sessions in one process, each ended by
 *                                      dlclose() (every other one without
 *                                      unregistering first)
 *   lifecycleclient LIBRARY exit       one session ended by exit() while
 *                                      registered
 *   lifecycleclient LIBRARY busy HOW   one session, then threads that keep
 *                                      calling exports (one of them starts
 *                                      calls while the callback holds the
 *                                      dispatcher, so its start waits) while
 *                                      the process ends: HOW is exit (exit())
 *                                      or return (from main)
 *   lifecycleclient LIBRARY registerfails  a first CmdApi_Register whose
 *                                      engine cannot start (ZELV_FAULTS makes
 *                                      one of its threads fail): refused, and
 *                                      nothing is heard; then a session works
 *   lifecycleclient LIBRARY loadfails  a load that fails (ZELV_FAULTS makes it
 *                                      fail): dlopen() succeeds, every export
 *                                      refuses, dlclose() succeeds; then,
 *                                      without the faults, a session works
 *
 * Exits with 0 when every session got its device events and answers. */
#include <dlfcn.h>
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "library/ZelvDll.h"
#include "platform/sim/deviceworld.h"

#define MODEM_NAME "Zelv QMI Modem"
#define WAIT_SECONDS 20

typedef struct Exports {
    bool (*reg)(CmdApiCallback);
    bool (*unreg)(void);
    bool (*establish)(const char*);
    int32_t (*start)(const char*, const char*, const char*, const char*, const char*, const char*, uint32_t,
                     const char*, const char*);
    bool (*signal)(void);
    bool (*eventReport)(bool, uint32_t, const int8_t*);
    bool (*serving)(void);
    bool (*pinStatus)(void);
} Exports;

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static int g_modemListed; /* a DT_AVAILABLE record named the modem */
static int g_connected;   /* DT_CONNECT */
static int g_answers;     /* message records */
static int g_hold;        /* message callbacks wait until g_ending */
static int g_held;        /* a callback waits */
static int g_ending;      /* the process is ending */

static void Callback(const CmdApiEvent* event) {
    pthread_mutex_lock(&g_lock);
    if (event->category == CATEGORY_DEVICE && event->eventCode == DT_AVAILABLE) {
        for (const char* name = event->u.Device.DeviceNames; *name != '\0'; name += strlen(name) + 1) {
            if (strcmp(name, MODEM_NAME) == 0) g_modemListed = 1;
        }
    } else if (event->category == CATEGORY_DEVICE && event->eventCode == DT_CONNECT) {
        g_connected = 1;
    } else if (event->category == CATEGORY_MESSAGE) {
        ++g_answers;
        if (g_hold) {
            g_held = 1;
            pthread_cond_broadcast(&g_changed);
            while (!g_ending) pthread_cond_wait(&g_changed, &g_lock);
        }
    }
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static void Fail(const char* what) {
    fprintf(stderr, "lifecycleclient: %s\n", what);
    exit(2);
}

/* Waits until *flag reaches at least value; fails the run after WAIT_SECONDS. */
static void WaitFor(const int* flag, int value, const char* what) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += WAIT_SECONDS;
    pthread_mutex_lock(&g_lock);
    while (*flag < value) {
        if (pthread_cond_timedwait(&g_changed, &g_lock, &until) == ETIMEDOUT) {
            pthread_mutex_unlock(&g_lock);
            Fail(what);
        }
    }
    pthread_mutex_unlock(&g_lock);
}

static void* Bind(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == NULL) Fail(name);
    return symbol;
}

/* Loads the library, connects and leaves requests in flight; returns the handle.
 * With refusedFirst, the first CmdApi_Register must be refused (its engine
 * cannot start) and leave the library unregistered. */
static void* Session(const char* path, Exports* e, int refusedFirst) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) Fail(dlerror());
    *(void**)&e->reg = Bind(library, "CmdApi_Register");
    *(void**)&e->unreg = Bind(library, "CmdApi_Unregister");
    *(void**)&e->establish = Bind(library, "CmdApi_EstablishDevice");
    *(void**)&e->start = Bind(library, "CmdApi_StartConnectionReq");
    *(void**)&e->signal = Bind(library, "CmdApi_GetSignalStrengthReq");
    *(void**)&e->eventReport = Bind(library, "CmdApi_SetEventReportReq");
    *(void**)&e->serving = Bind(library, "CmdApi_GetServingSystemReq");
    *(void**)&e->pinStatus = Bind(library, "CmdApi_GetPinStatusReq");

    pthread_mutex_lock(&g_lock);
    g_modemListed = g_connected = g_answers = 0;
    pthread_mutex_unlock(&g_lock);

    if (refusedFirst) {
        if (e->reg(Callback)) Fail("CmdApi_Register accepted although its engine did not start");
        if (e->signal()) Fail("CmdApi_GetSignalStrengthReq accepted after a refused CmdApi_Register");
        if (e->start(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) != 0)
            Fail("CmdApi_StartConnectionReq accepted after a refused CmdApi_Register");
        pthread_mutex_lock(&g_lock);
        const int heard = g_modemListed || g_connected || g_answers;
        pthread_mutex_unlock(&g_lock);
        if (heard) Fail("a callback came after a refused CmdApi_Register");
    }
    if (!e->reg(Callback)) Fail("CmdApi_Register refused");
    WaitFor(&g_modemListed, 1, "the modem was not listed");
    if (!e->establish(MODEM_NAME)) Fail("CmdApi_EstablishDevice refused");
    WaitFor(&g_connected, 1, "no DT_CONNECT");

    const int8_t thresholds[] = {-106, -100, -93, -86, -80};
    if (e->start(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) == 0) Fail("the start returned 0");
    if (!e->eventReport(true, 5, thresholds)) Fail("CmdApi_SetEventReportReq refused");
    WaitFor(&g_answers, 2, "no answers");
    /* These are still being answered when the session ends. */
    for (int i = 0; i < 8; ++i) {
        if (!e->signal() || !e->serving() || !e->pinStatus()) Fail("a request was refused");
    }
    return library;
}

/* ---- busy: threads inside the exports while the process ends ---- */

static Exports g_exports;
static int g_calls[3]; /* calls begun, per worker */

static void Begun(int worker) {
    pthread_mutex_lock(&g_lock);
    ++g_calls[worker];
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

/* Each loops on its export until the process ends, or until the export
 * refuses, as it does once the library's teardown has begun. */
static void* PinStatusWorker(void* unused) {
    (void)unused;
    do {
        Begun(0);
    } while (g_exports.pinStatus());
    return NULL;
}

static void* SignalWorker(void* unused) {
    (void)unused;
    do {
        Begun(1);
    } while (g_exports.signal());
    return NULL;
}

static void* StartWorker(void* unused) {
    (void)unused;
    do {
        Begun(2);
    } while (g_exports.start(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) != 0);
    return NULL;
}

/* Runs before the library's own teardown (registered after its load): a
 * callback held then would hold the end of the process. */
static void LetTheCallbackGo(void) {
    pthread_mutex_lock(&g_lock);
    g_ending = 1;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static int Busy(const char* path, const char* how) {
    Session(path, &g_exports, 0);
    if (atexit(LetTheCallbackGo) != 0) Fail("atexit");
    pthread_mutex_lock(&g_lock);
    g_hold = 1;
    pthread_mutex_unlock(&g_lock);
    /* An answer still on its way is held in the callback. */
    if (!g_exports.pinStatus()) Fail("CmdApi_GetPinStatusReq refused");
    WaitFor(&g_held, 1, "no callback was held");
    void* (*workers[])(void*) = {PinStatusWorker, SignalWorker, StartWorker};
    for (int i = 0; i < 3; ++i) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, workers[i], NULL) != 0) Fail("pthread_create");
        pthread_detach(thread);
    }
    /* The loops have made a whole call each; the start waits in its first. */
    WaitFor(&g_calls[0], 2, "no call to CmdApi_GetPinStatusReq returned");
    WaitFor(&g_calls[1], 2, "no call to CmdApi_GetSignalStrengthReq returned");
    WaitFor(&g_calls[2], 1, "CmdApi_StartConnectionReq was not called");
    if (strcmp(how, "exit") == 0) exit(0);
    if (strcmp(how, "return") != 0) Fail("unknown way to end");
    return 0;
}

/* ---- loadfails: a library whose load failed ---- */

static int LoadFails(const char* path) {
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) Fail(dlerror());
    Exports e;
    *(void**)&e.reg = Bind(library, "CmdApi_Register");
    *(void**)&e.unreg = Bind(library, "CmdApi_Unregister");
    *(void**)&e.establish = Bind(library, "CmdApi_EstablishDevice");
    *(void**)&e.start = Bind(library, "CmdApi_StartConnectionReq");
    *(void**)&e.signal = Bind(library, "CmdApi_GetSignalStrengthReq");
    *(void**)&e.eventReport = Bind(library, "CmdApi_SetEventReportReq");
    *(void**)&e.serving = Bind(library, "CmdApi_GetServingSystemReq");
    *(void**)&e.pinStatus = Bind(library, "CmdApi_GetPinStatusReq");
    bool (*terminate)(void);
    bool (*abortStart)(uint32_t);
    bool (*stop)(uint32_t);
    bool (*protection)(int32_t, bool, const char*);
    bool (*verify)(int32_t, const char*);
    *(void**)&terminate = Bind(library, "CmdApi_TerminateDevice");
    *(void**)&abortStart = Bind(library, "CmdApi_AbortConnectionReq");
    *(void**)&stop = Bind(library, "CmdApi_StopConnectionReq");
    *(void**)&protection = Bind(library, "CmdApi_SetPinProtectionReq");
    *(void**)&verify = Bind(library, "CmdApi_VerifyPinReq");

    const int8_t thresholds[] = {-106, -100, -93, -86, -80};
    /* Twice: a refused Register may be tried again, and is refused again. */
    for (int i = 0; i < 2; ++i) {
        if (e.reg(Callback)) Fail("CmdApi_Register accepted");
    }
    if (e.unreg()) Fail("CmdApi_Unregister accepted");
    if (e.establish(MODEM_NAME)) Fail("CmdApi_EstablishDevice accepted");
    if (terminate()) Fail("CmdApi_TerminateDevice accepted");
    if (e.start(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) != 0)
        Fail("CmdApi_StartConnectionReq accepted");
    if (abortStart(1)) Fail("CmdApi_AbortConnectionReq accepted");
    if (stop(1)) Fail("CmdApi_StopConnectionReq accepted");
    if (e.signal()) Fail("CmdApi_GetSignalStrengthReq accepted");
    if (e.eventReport(true, 5, thresholds)) Fail("CmdApi_SetEventReportReq accepted");
    if (e.serving()) Fail("CmdApi_GetServingSystemReq accepted");
    if (e.pinStatus()) Fail("CmdApi_GetPinStatusReq accepted");
    if (protection(1, true, "1234")) Fail("CmdApi_SetPinProtectionReq accepted");
    if (verify(1, "1234")) Fail("CmdApi_VerifyPinReq accepted");
    if (dlclose(library) != 0) Fail(dlerror());

    /* Loaded again without faults, the library works. */
    unsetenv("ZELV_FAULTS");
    library = Session(path, &e, 0);
    e.unreg();
    if (dlclose(library) != 0) Fail(dlerror());
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 3) Fail("usage: lifecycleclient LIBRARY cycles N | exit");
    /* The client is the process's composition root: the simulated world is its
     * device world, and stays loaded while the library comes and goes. */
    zelvsim_UseAsDeviceWorld();
    Exports e;
    if (strcmp(argv[2], "exit") == 0) {
        Session(argv[1], &e, 0);
        exit(0);
    }
    if (strcmp(argv[2], "busy") == 0 && argc >= 4) return Busy(argv[1], argv[3]);
    if (strcmp(argv[2], "loadfails") == 0) return LoadFails(argv[1]);
    if (strcmp(argv[2], "registerfails") == 0) {
        void* library = Session(argv[1], &e, 1);
        e.unreg();
        if (dlclose(library) != 0) Fail(dlerror());
        return 0;
    }
    if (strcmp(argv[2], "cycles") != 0 || argc < 4) Fail("unknown mode");
    const int cycles = atoi(argv[3]);
    for (int i = 0; i < cycles; ++i) {
        void* library = Session(argv[1], &e, 0);
        if (i % 2 == 0) e.unreg();
        if (dlclose(library) != 0) Fail(dlerror());
    }
    return 0;
}
