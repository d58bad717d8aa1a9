/* SPDX-License-Identifier: MIT */
/* A plain C program that links the library (its header and the library alone)
 * and forks: the child checks that every function of the library refuses it
 * at once, then ends; the parent waits (bounded) for the child's end and goes
 * on using the library.
 *
 *   forkclient WHEN HOW
 *     WHEN  unregistered  fork before registering
 *           registered    fork while registered and connected, with answers
 *                         on their way
 *           busy          as registered, while another thread is inside
 *                         CmdApi_Unregister (waiting for a callback that is held)
 *     HOW   exit          the child calls exit()
 *           return        the child returns from main
 *
 * Exits with 0 when the child ended by itself with 0 and the parent's library
 * still answers; 2 with the step named otherwise. The child exits with 3 when a
 * function of the library did not refuse it. */
#define _GNU_SOURCE
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ZelvDll.h"

#define MODEM_NAME "Zelv QMI Modem"
#define WAIT_SECONDS 20

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static int g_listed;    /* a DT_AVAILABLE record named the modem */
static int g_connected; /* DT_CONNECT */
static int g_answers;   /* message records */
static int g_hold;      /* message callbacks wait while it is set */
static int g_held;      /* a callback waits */

static void Callback(const CmdApiEvent* event) {
    pthread_mutex_lock(&g_lock);
    if (event->category == CATEGORY_DEVICE && event->eventCode == DT_AVAILABLE) {
        for (const char* name = event->u.Device.DeviceNames; *name != '\0'; name += strlen(name) + 1) {
            if (strcmp(name, MODEM_NAME) == 0) g_listed = 1;
        }
    } else if (event->category == CATEGORY_DEVICE && event->eventCode == DT_CONNECT) {
        g_connected = 1;
    } else if (event->category == CATEGORY_MESSAGE) {
        ++g_answers;
        while (g_hold) {
            g_held = 1;
            pthread_cond_broadcast(&g_changed);
            pthread_cond_wait(&g_changed, &g_lock);
        }
    }
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

/* Ends the run; a held callback is let go first, or it would hold the exit. */
static void Fail(const char* what) {
    fprintf(stderr, "forkclient: %s\n", what);
    pthread_mutex_lock(&g_lock);
    g_hold = 0;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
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

static void Connect(void) {
    pthread_mutex_lock(&g_lock);
    g_listed = g_connected = 0;
    pthread_mutex_unlock(&g_lock);
    if (!CmdApi_Register(Callback)) Fail("CmdApi_Register refused");
    WaitFor(&g_listed, 1, "the modem was not listed");
    if (!CmdApi_EstablishDevice(MODEM_NAME)) Fail("CmdApi_EstablishDevice refused");
    WaitFor(&g_connected, 1, "no DT_CONNECT");
    /* Still being answered at the fork. */
    for (int i = 0; i < 8; ++i) {
        if (!CmdApi_GetSignalStrengthReq() || !CmdApi_GetPinStatusReq()) Fail("a request was refused");
    }
}

/* ---- busy: a thread inside CmdApi_Unregister at the fork ---- */

static pid_t g_unregisterTid;

static void* Unregistering(void* unused) {
    (void)unused;
    pthread_mutex_lock(&g_lock);
    g_unregisterTid = gettid();
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
    /* Waits until the held callback returns. */
    CmdApi_Unregister();
    return NULL;
}

/* The thread's state letter in /proc ('S' while it sleeps); 0 if unreadable. */
static char ThreadState(pid_t tid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/self/task/%d/stat", (int)tid);
    FILE* f = fopen(path, "r");
    if (f == NULL) return 0;
    char line[512];
    const size_t n = fread(line, 1, sizeof line - 1, f);
    fclose(f);
    line[n] = '\0';
    const char* end = strrchr(line, ')'); /* after the thread's name */
    return end != NULL && end[1] == ' ' ? end[2] : 0;
}

static void Sleep10ms(void) {
    const struct timespec pause = {0, 10 * 1000 * 1000};
    nanosleep(&pause, NULL);
}

/* Starts the thread and returns once it sleeps inside CmdApi_Unregister. */
static pthread_t StartUnregistering(void) {
    pthread_mutex_lock(&g_lock);
    g_hold = 1;
    pthread_mutex_unlock(&g_lock);
    if (!CmdApi_GetPinStatusReq()) Fail("CmdApi_GetPinStatusReq refused");
    WaitFor(&g_held, 1, "no callback was held");
    pthread_t thread;
    if (pthread_create(&thread, NULL, Unregistering, NULL) != 0) Fail("pthread_create");
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += WAIT_SECONDS;
    for (;;) {
        pthread_mutex_lock(&g_lock);
        const pid_t tid = g_unregisterTid;
        pthread_mutex_unlock(&g_lock);
        /* Once the thread has named itself, the only place it can sleep is
         * inside the export, which waits for the held callback. */
        if (tid != 0 && ThreadState(tid) == 'S') return thread;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > until.tv_sec) Fail("the thread did not wait inside CmdApi_Unregister");
        Sleep10ms();
    }
}

static void ReleaseCallback(void) {
    pthread_mutex_lock(&g_lock);
    g_hold = 0;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

/* ---- the child ---- */

static void ChildFails(const char* what) {
    fprintf(stderr, "forkclient child: %s\n", what);
    exit(3);
}

/* Every function refuses at once in the child. */
static void CheckRefused(void) {
    const int8_t thresholds[] = {-106, -100, -93, -86, -80};
    if (CmdApi_Register(Callback)) ChildFails("CmdApi_Register accepted");
    if (CmdApi_Unregister()) ChildFails("CmdApi_Unregister accepted");
    if (CmdApi_EstablishDevice(MODEM_NAME)) ChildFails("CmdApi_EstablishDevice accepted");
    if (CmdApi_TerminateDevice()) ChildFails("CmdApi_TerminateDevice accepted");
    if (CmdApi_StartConnectionReq(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) != 0)
        ChildFails("CmdApi_StartConnectionReq accepted");
    if (CmdApi_AbortConnectionReq(1)) ChildFails("CmdApi_AbortConnectionReq accepted");
    if (CmdApi_StopConnectionReq(1)) ChildFails("CmdApi_StopConnectionReq accepted");
    if (CmdApi_GetSignalStrengthReq()) ChildFails("CmdApi_GetSignalStrengthReq accepted");
    if (CmdApi_SetEventReportReq(true, 5, thresholds)) ChildFails("CmdApi_SetEventReportReq accepted");
    if (CmdApi_GetServingSystemReq()) ChildFails("CmdApi_GetServingSystemReq accepted");
    if (CmdApi_GetPinStatusReq()) ChildFails("CmdApi_GetPinStatusReq accepted");
    if (CmdApi_SetPinProtectionReq(1, true, "1234")) ChildFails("CmdApi_SetPinProtectionReq accepted");
    if (CmdApi_VerifyPinReq(1, "1234")) ChildFails("CmdApi_VerifyPinReq accepted");
}

/* Waits (bounded) for the child's end; kills it and fails when it does not end. */
static void WaitForChild(pid_t child) {
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += WAIT_SECONDS;
    for (;;) {
        int status = 0;
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) {
            if (!WIFEXITED(status)) Fail("the child did not exit");
            if (WEXITSTATUS(status) != 0) Fail("the child failed");
            return;
        }
        if (ended != 0) Fail("waitpid");
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > until.tv_sec) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            Fail("the child did not end");
        }
        Sleep10ms();
    }
}

int main(int argc, char** argv) {
    if (argc != 3) Fail("usage: forkclient unregistered|registered|busy exit|return");
    const char* when = argv[1];
    const char* how = argv[2];
    if (strcmp(how, "exit") != 0 && strcmp(how, "return") != 0) Fail("unknown way to end");
    const int registered = strcmp(when, "registered") == 0;
    const int busy = strcmp(when, "busy") == 0;
    if (!registered && !busy && strcmp(when, "unregistered") != 0) Fail("unknown mode");

    pthread_t unregistering = 0;
    if (registered || busy) Connect();
    if (busy) unregistering = StartUnregistering();

    fflush(NULL);
    const pid_t child = fork();
    if (child < 0) Fail("fork");
    if (child == 0) {
        CheckRefused();
        if (strcmp(how, "exit") == 0) exit(0);
        return 0;
    }
    WaitForChild(child);

    /* The parent's library goes on as before. */
    if (busy) {
        ReleaseCallback();
        pthread_join(unregistering, NULL);
    }
    if (!registered) Connect();
    pthread_mutex_lock(&g_lock);
    const int before = g_answers;
    pthread_mutex_unlock(&g_lock);
    if (!CmdApi_GetSignalStrengthReq()) Fail("CmdApi_GetSignalStrengthReq refused after the fork");
    WaitFor(&g_answers, before + 1, "no answer after the fork");
    CmdApi_Unregister();
    printf("forkclient: the child ended\n");
    return 0;
}
