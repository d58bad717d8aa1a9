/* SPDX-License-Identifier: MIT */
/* What the library's C test clients share: the lock and condition their
 * callback sets its flags under, waiting for a flag, failing the run with the
 * step named, and how SIGPIPE stands for the calling thread. A client defines
 * CLIENT_NAME (its name in its failure lines) before it includes this. */
#ifndef ZELV_TESTS_CLIENTWAIT_H
#define ZELV_TESTS_CLIENTWAIT_H

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define WAIT_SECONDS 30

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;

static inline void Fail(int status, const char* what) {
    fprintf(stderr, CLIENT_NAME ": %s\n", what);
    exit(status);
}

/* Waits until *flag (set under g_lock, g_changed broadcast) is no longer 0 and
 * fails the run (status 2) unless it became want, or after WAIT_SECONDS. */
static inline void WaitFor(const int* flag, int want, const char* what) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += WAIT_SECONDS;
    pthread_mutex_lock(&g_lock);
    while (*flag == 0) {
        if (pthread_cond_timedwait(&g_changed, &g_lock, &until) == ETIMEDOUT) break;
    }
    const int value = *flag;
    pthread_mutex_unlock(&g_lock);
    if (value != want) Fail(2, what);
}

static inline int PipeSignalBlocked(void) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, NULL, &mask);
    return sigismember(&mask, SIGPIPE);
}

/* How SIGPIPE stands for the calling thread: its disposition and whether the
 * thread blocks it. */
struct PipeSignal {
    struct sigaction action;
    int blocked;
};

static inline struct PipeSignal PipeSignalNow(void) {
    struct PipeSignal now;
    sigaction(SIGPIPE, NULL, &now.action);
    now.blocked = PipeSignalBlocked();
    return now;
}

/* Fails the run (status 3) unless SIGPIPE stands as it did before and none is
 * pending. */
static inline void ExpectPipeSignalAsBefore(struct PipeSignal before) {
    const struct PipeSignal after = PipeSignalNow();
    sigset_t pending;
    sigpending(&pending);
    if (after.action.sa_handler != before.action.sa_handler) Fail(3, "SIGPIPE's disposition changed");
    if (after.blocked != before.blocked) Fail(3, "SIGPIPE's place in the thread's mask changed");
    if (sigismember(&pending, SIGPIPE)) Fail(3, "a SIGPIPE is pending");
}

#endif
