/* SPDX-License-Identifier: MIT */
/* A plain C program as an outside user writes it (the library's header and the
 * library alone, the default device world), with threads of its own: one
 * registration after another while answers are on their way, and starts made
 * inside the callback while another thread's start waits.
 *
 *   registrationclient rounds N       N rounds on the main thread: register,
 *                                     wait for the modem to be listed, connect,
 *                                     ask 30 PIN states and the signal strength
 *                                     and unregister at once
 *   registrationclient inside N       N rounds in which the callback holds the
 *                                     dispatcher until 200 PIN states were asked
 *                                     (more answers than the library keeps as
 *                                     events: the rest wait as received bytes),
 *                                     then unregisters and registers again
 *   registrationclient startinside N  N rounds in which another thread is inside
 *                                     a start (its wait needs the dispatcher)
 *                                     while the callback starts too; the debugger
 *                                     output must go to the file that
 *                                     ZELV_DEBUG_OUTPUT names, which this program
 *                                     reads to see the other start begin
 *
 * A registration must hear only what happens after it: one DT_AVAILABLE listing
 * the modem, DT_CONNECT once it connects, and the answers to its own requests;
 * anything else is the earlier registration's. A start inside the callback must
 * return while the other thread's start still waits. Exits with 0 when every
 * round held; otherwise with 2 and what went wrong. */
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "ZelvDll.h"

#define MODEM_NAME "Zelv QMI Modem"
#define WAIT_SECONDS 30
#define ROUND_PIN_REQUESTS 30
#define HELD_PIN_REQUESTS 200
#define START_LINE "CmdApi: CmdApi_StartConnection()"
#define TIMEOUT_LINE "CmdApi: CmdApi_StartConnectionReq() Timeout"

enum Phase {
    UNREGISTERED, /* no event may come */
    LISTING,      /* registered: one DT_AVAILABLE may come */
    CONNECTING,   /* CmdApi_EstablishDevice called: DT_CONNECT may come */
    CONNECTED,    /* nothing asked yet: nothing may come */
    ASKED         /* the answers to what this round asked may come */
};

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;

/* The round's registration and what it may hear. */
static int g_round;
static enum Phase g_phase = UNREGISTERED;
static int g_listed, g_connected;
static int g_pinAsked, g_pinAnswers;
static int g_signalAsked, g_signalAnswers;
static char g_stray[200]; /* the first event no registration of this round asked for */

/* inside: the callback of the round's first PIN answer holds until all are asked. */
static int g_holdPin, g_allAsked;
/* startinside: the callback of a signal answer holds until let go, then starts.
 * The records of the starts are not checked there. */
static int g_holdSignal, g_signalHeld, g_letGo, g_startedInside;
static int g_otherCalls, g_otherReturns; /* the other thread's starts: begun, returned */
static int g_otherInside;                /* that thread is inside a start now */
static int g_rounds;                     /* conclusive startinside rounds */
static char g_startFault[200];

static void Fail(const char* what) {
    fprintf(stderr, "registrationclient: %s\n", what);
    exit(2);
}

static const char* const DEVICE_NAMES[] = {"DT_AVAILABLE", "DT_CONNECT", "DT_CONNECT_FAIL", "DT_DISCONNECT",
                                           "DT_DETACH"};

static int ListsTheModem(const CmdApiEvent* event) {
    for (const char* name = event->u.Device.DeviceNames; *name != '\0'; name += strlen(name) + 1) {
        if (strcmp(name, MODEM_NAME) == 0) return 1;
    }
    return 0;
}

/* With g_lock held: whether this round's registration asked for the event. */
static int Expected(const CmdApiEvent* event) {
    if (event->category == CATEGORY_DEVICE && event->eventCode == DT_AVAILABLE) {
        if (g_phase != LISTING || g_listed || !ListsTheModem(event)) return 0;
        g_listed = 1;
        return 1;
    }
    if (event->category == CATEGORY_DEVICE && event->eventCode == DT_CONNECT) {
        if (g_phase != CONNECTING || g_connected) return 0;
        g_connected = 1;
        return 1;
    }
    if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_GET_PIN_STATUS_RSP) {
        if (g_phase != ASKED || g_pinAnswers >= g_pinAsked) return 0;
        ++g_pinAnswers;
        return 1;
    }
    if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_GET_SIGNAL_STRENGTH_RSP) {
        if (g_phase != ASKED || g_signalAnswers >= g_signalAsked) return 0;
        ++g_signalAnswers;
        return 1;
    }
    return 0;
}

/* With g_lock held: a new registration's round begins. */
static void NewRound(void) {
    ++g_round;
    g_phase = LISTING;
    g_listed = g_connected = 0;
    g_pinAsked = g_pinAnswers = g_signalAsked = g_signalAnswers = 0;
}

static void Strayed(const CmdApiEvent* event) {
    if (g_stray[0] != '\0') return;
    char what[64];
    if (event->category == CATEGORY_DEVICE && event->eventCode < 5) {
        snprintf(what, sizeof what, "%s \"%s\"", DEVICE_NAMES[event->eventCode], event->u.Device.Text);
    } else {
        snprintf(what, sizeof what, "%s %u", event->category == CATEGORY_DEVICE ? "device event" : "message record",
                 (unsigned)event->eventCode);
    }
    snprintf(g_stray, sizeof g_stray, "round %d heard %s, which it did not ask for (phase %d)", g_round, what,
             (int)g_phase);
}

static int32_t Start(void) {
    return CmdApi_StartConnectionReq(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL);
}

/* startinside: inside the callback, while the other thread waits inside its start. */
static void StartInside(void) {
    const int returnsBefore = g_otherReturns;
    const int otherInside = g_otherInside;
    pthread_mutex_unlock(&g_lock);
    const int32_t id = Start();
    pthread_mutex_lock(&g_lock);
    if (!otherInside) {
        /* Its wait ran out while the callback was held: nothing to learn. */
    } else if (g_otherReturns != returnsBefore) {
        snprintf(g_startFault, sizeof g_startFault,
                 "the start inside the callback returned only after the other thread's start had returned");
    } else if (id == 0) {
        snprintf(g_startFault, sizeof g_startFault, "the start inside the callback returned 0");
    } else {
        ++g_rounds;
    }
    g_startedInside = 1;
}

static void Callback(const CmdApiEvent* event) {
    pthread_mutex_lock(&g_lock);
    if (!Expected(event)) Strayed(event);
    if (g_holdPin && event->category == CATEGORY_MESSAGE && event->eventCode == MT_GET_PIN_STATUS_RSP) {
        g_holdPin = 0;
        while (!g_allAsked) pthread_cond_wait(&g_changed, &g_lock);
        g_allAsked = 0;
        /* Whatever of this registration is still queued must never be heard. */
        g_phase = UNREGISTERED;
        pthread_mutex_unlock(&g_lock);
        if (!CmdApi_Unregister()) Fail("CmdApi_Unregister refused inside the callback");
        pthread_mutex_lock(&g_lock);
        NewRound();
        pthread_mutex_unlock(&g_lock);
        if (!CmdApi_Register(Callback)) Fail("CmdApi_Register refused inside the callback");
        pthread_mutex_lock(&g_lock);
    }
    if (g_holdSignal && event->category == CATEGORY_MESSAGE && event->eventCode == MT_GET_SIGNAL_STRENGTH_RSP) {
        g_holdSignal = 0;
        g_signalHeld = 1;
        pthread_cond_broadcast(&g_changed);
        while (!g_letGo) pthread_cond_wait(&g_changed, &g_lock);
        g_letGo = 0;
        StartInside();
    }
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

/* With g_lock held: waits until *value reaches at least goal; fails the run
 * after WAIT_SECONDS. */
static void WaitLocked(const int* value, int goal, const char* what) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += WAIT_SECONDS;
    while (*value < goal) {
        if (pthread_cond_timedwait(&g_changed, &g_lock, &until) == ETIMEDOUT) {
            pthread_mutex_unlock(&g_lock);
            Fail(what);
        }
    }
}

static void WaitFor(const int* value, int goal, const char* what) {
    pthread_mutex_lock(&g_lock);
    WaitLocked(value, goal, what);
    pthread_mutex_unlock(&g_lock);
}

static void SetPhase(enum Phase phase) {
    pthread_mutex_lock(&g_lock);
    g_phase = phase;
    pthread_mutex_unlock(&g_lock);
}

/* Fails the run when a round heard what it did not ask for. */
static void CheckHeard(void) {
    pthread_mutex_lock(&g_lock);
    if (g_stray[0] != '\0') {
        pthread_mutex_unlock(&g_lock);
        Fail(g_stray);
    }
    pthread_mutex_unlock(&g_lock);
}

/* Waits for the round's modem to be listed and connects to it. */
static void ListAndConnect(void) {
    WaitFor(&g_listed, 1, "the modem was not listed");
    SetPhase(CONNECTING);
    if (!CmdApi_EstablishDevice(MODEM_NAME)) Fail("CmdApi_EstablishDevice refused");
    WaitFor(&g_connected, 1, "no DT_CONNECT");
    SetPhase(CONNECTED);
}

static void AskPinStates(int count) {
    for (int i = 0; i < count; ++i) {
        if (!CmdApi_GetPinStatusReq()) Fail("CmdApi_GetPinStatusReq refused");
    }
}

static void Register(void) {
    pthread_mutex_lock(&g_lock);
    NewRound();
    pthread_mutex_unlock(&g_lock);
    if (!CmdApi_Register(Callback)) Fail("CmdApi_Register refused");
}

static void Rounds(int rounds) {
    for (int i = 0; i < rounds; ++i) {
        Register();
        ListAndConnect();
        pthread_mutex_lock(&g_lock);
        g_phase = ASKED;
        g_pinAsked = ROUND_PIN_REQUESTS;
        g_signalAsked = 1;
        pthread_mutex_unlock(&g_lock);
        AskPinStates(ROUND_PIN_REQUESTS);
        if (!CmdApi_GetSignalStrengthReq()) Fail("CmdApi_GetSignalStrengthReq refused");
        /* Most answers are still on their way. */
        if (!CmdApi_Unregister()) Fail("CmdApi_Unregister refused");
        SetPhase(UNREGISTERED);
        CheckHeard();
    }
    /* A last registration hears what the last round left, if anything. */
    Register();
    WaitFor(&g_listed, 1, "the modem was not listed");
    CmdApi_Unregister();
    CheckHeard();
}

static void Inside(int rounds) {
    Register();
    for (int i = 0; i < rounds; ++i) {
        ListAndConnect();
        pthread_mutex_lock(&g_lock);
        g_phase = ASKED;
        g_pinAsked = HELD_PIN_REQUESTS;
        g_holdPin = 1;
        const int round = g_round;
        pthread_mutex_unlock(&g_lock);
        AskPinStates(HELD_PIN_REQUESTS);
        pthread_mutex_lock(&g_lock);
        g_allAsked = 1;
        pthread_cond_broadcast(&g_changed);
        /* The callback has registered again. */
        WaitLocked(&g_round, round + 1, "the callback did not register again");
        pthread_mutex_unlock(&g_lock);
        CheckHeard();
    }
    WaitFor(&g_listed, 1, "the modem was not listed");
    CmdApi_Unregister();
    CheckHeard();
}

/* ---- startinside ---- */

/* The number of times the line occurs in the debugger output so far. */
static int CountLines(const char* path, const char* line) {
    FILE* file = fopen(path, "r");
    if (file == NULL) Fail("the debugger output file cannot be read");
    char text[512];
    int count = 0;
    while (fgets(text, sizeof text, file) != NULL) {
        if (strstr(text, line) != NULL) ++count;
    }
    fclose(file);
    return count;
}

/* Polls the debugger output until the line occurs more than count times. */
static void WaitForLine(const char* path, const char* line, int count) {
    const struct timespec pause = {0, 1000000};
    for (int i = 0; i < WAIT_SECONDS * 1000; ++i) {
        if (CountLines(path, line) > count) return;
        nanosleep(&pause, NULL);
    }
    Fail("the other thread's start did not begin");
}

static void* OtherStarts(void* unused) {
    (void)unused;
    pthread_mutex_lock(&g_lock);
    for (int call = 1;; ++call) {
        while (g_otherCalls < call) pthread_cond_wait(&g_changed, &g_lock);
        g_otherInside = 1;
        pthread_mutex_unlock(&g_lock);
        Start();
        pthread_mutex_lock(&g_lock);
        g_otherInside = 0;
        ++g_otherReturns;
        pthread_cond_broadcast(&g_changed);
    }
    return NULL;
}

static void StartInsideTheCallback(int rounds) {
    const char* path = getenv("ZELV_DEBUG_OUTPUT");
    if (path == NULL || strcmp(path, "stderr") == 0) Fail("ZELV_DEBUG_OUTPUT must name a file");
    Register();
    ListAndConnect();
    pthread_t other;
    if (pthread_create(&other, NULL, OtherStarts, NULL) != 0) Fail("pthread_create");
    pthread_detach(other);
    for (int attempt = 0, conclusive = 0; conclusive < rounds; ++attempt) {
        if (attempt == rounds * 3) Fail("the other thread's start never waited for the callback");
        /* The callback of the signal answer holds the dispatcher. */
        pthread_mutex_lock(&g_lock);
        g_phase = ASKED;
        ++g_signalAsked;
        g_holdSignal = 1;
        g_signalHeld = g_startedInside = 0;
        pthread_mutex_unlock(&g_lock);
        if (!CmdApi_GetSignalStrengthReq()) Fail("CmdApi_GetSignalStrengthReq refused");
        WaitFor(&g_signalHeld, 1, "no callback was held");
        /* The other thread starts: its request's notice waits behind the held
         * callback, and so does its start. */
        const int before = CountLines(path, START_LINE);
        const int timeouts = CountLines(path, TIMEOUT_LINE);
        pthread_mutex_lock(&g_lock);
        const int calls = ++g_otherCalls;
        pthread_cond_broadcast(&g_changed);
        pthread_mutex_unlock(&g_lock);
        WaitForLine(path, START_LINE, before);
        pthread_mutex_lock(&g_lock);
        g_letGo = 1;
        pthread_cond_broadcast(&g_changed);
        WaitLocked(&g_startedInside, 1, "the start inside the callback did not return");
        WaitLocked(&g_otherReturns, calls, "the other thread's start did not return");
        const int held = g_rounds > conclusive;
        conclusive = g_rounds;
        pthread_mutex_unlock(&g_lock);
        if (g_startFault[0] != '\0') Fail(g_startFault);
        /* Once the callback returned, the dispatcher saw the other start's
         * request go out, just before the one started inside the callback. */
        if (held && CountLines(path, TIMEOUT_LINE) != timeouts) {
            Fail("the other thread's start waited until its wait ran out, although its request was seen");
        }
    }
    CmdApi_Unregister();
}

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: registrationclient rounds|inside|startinside N");
    const int rounds = atoi(argv[2]);
    /* This run's lines only. */
    const char* log = getenv("ZELV_DEBUG_OUTPUT");
    if (log != NULL && strcmp(log, "stderr") != 0 && truncate(log, 0) != 0)
        Fail("the debugger output file cannot be emptied");
    if (strcmp(argv[1], "rounds") == 0) {
        Rounds(rounds);
    } else if (strcmp(argv[1], "inside") == 0) {
        Inside(rounds);
    } else if (strcmp(argv[1], "startinside") == 0) {
        StartInsideTheCallback(rounds);
    } else {
        Fail("unknown mode");
    }
    printf("%s: %d rounds held\n", argv[1], rounds);
    return 0;
}
