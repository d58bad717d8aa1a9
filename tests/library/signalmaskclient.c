/* SPDX-License-Identifier: MIT */
/* A plain C program that links the library alone and runs things from its
 * callback as a program does from any thread of its own:
 *
 *   signalmaskclient spawn WHO [SIGNAL...]
 *       WHO (main, or thread: a thread of its own that ends once it has
 *       registered, while main blocks nothing) blocks the signals given by
 *       number and calls CmdApi_Register. The callback of the first
 *       DT_AVAILABLE checks that it runs under exactly that mask, then starts
 *       a helper ("sleep") with posix_spawn and one with fork and exec: each
 *       must start with that mask (SigBlk of /proc/<pid>/status) and end by
 *       the SIGTERM sent to it.
 *   signalmaskclient pipe default|handler
 *       Standard output leads to a pipe whose reader has gone. The callback of
 *       the first DT_AVAILABLE writes a line there: with SIGPIPE's default
 *       disposition the program ends by SIGPIPE, as any program does; with a
 *       handler, the handler runs on the callback's thread before the write
 *       fails with EPIPE.
 *
 * Exits with 0 when every check held (the pipe default case does not exit:
 * it is ended by SIGPIPE); 2 with the step named when one was not heard or
 * failed; 3 when the callback ran under another mask; 4 when a helper started
 * with another mask; 5 when a helper did not end by SIGTERM; 6 when the write
 * into the pipe without a reader neither ended the program nor ran the
 * handler on the callback's thread. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "ZelvDll.h"

#define CLIENT_NAME "signalmaskclient"
#include "clientwait.h"

extern char** environ;

static sigset_t g_registrant; /* the registering thread's mask */
static int g_piping;          /* pipe mode: the callback writes to standard output */
static int g_done;            /* 1 when the callback's checks held, or the failure's status */
static const char* g_failure; /* what failed */
static volatile pid_t g_handlerThread;

/* The signals 1 to 64 of a mask, one bit each (signal n is bit n-1), as
 * /proc/<pid>/status shows them. */
static uint64_t Bits(const sigset_t* mask) {
    uint64_t bits = 0;
    for (int s = 1; s <= 64; ++s) {
        if (sigismember(mask, s) == 1) bits |= (uint64_t)1 << (s - 1);
    }
    return bits;
}

/* The blocked signals of a process, from its status; ~0 when not read. */
static uint64_t BlockedOf(pid_t pid) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* status = fopen(path, "re");
    if (status == NULL) return ~(uint64_t)0;
    char line[256];
    unsigned long long bits = ~0ULL;
    while (fgets(line, sizeof line, status) != NULL) {
        if (sscanf(line, "SigBlk: %llx", &bits) == 1) break;
    }
    fclose(status);
    return (uint64_t)bits;
}

/* 0 when the helper runs with the registering thread's mask and ends by the
 * SIGTERM sent to it; the failure's status otherwise (the helper is reaped). */
static int CheckHelper(pid_t pid, const char** failure) {
    int result = 0;
    if (BlockedOf(pid) != Bits(&g_registrant)) {
        *failure = "a helper started from the callback has another signal mask";
        result = 4;
    }
    kill(pid, SIGTERM);
    const int fd = (int)syscall(SYS_pidfd_open, pid, 0);
    struct pollfd p = {fd, POLLIN, 0};
    if (fd < 0 || poll(&p, 1, WAIT_SECONDS * 1000) != 1) {
        kill(pid, SIGKILL);
        if (result == 0) *failure = "a helper started from the callback did not end by SIGTERM";
        if (result == 0) result = 5;
    }
    if (fd >= 0) close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    if (result == 0 && !(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)) {
        *failure = "a helper started from the callback did not end by SIGTERM";
        result = 5;
    }
    return result;
}

static int Spawned(const char** failure) {
    char* const argv[] = {"sleep", "600", NULL};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sleep", NULL, NULL, argv, environ) != 0) {
        *failure = "posix_spawnp";
        return 2;
    }
    return CheckHelper(pid, failure);
}

static int Forked(const char** failure) {
    char* const argv[] = {"sleep", "600", NULL};
    const pid_t pid = fork();
    if (pid < 0) {
        *failure = "fork";
        return 2;
    }
    if (pid == 0) {
        execvp("sleep", argv);
        _exit(127);
    }
    return CheckHelper(pid, failure);
}

static int RunFromCallback(const char** failure) {
    if (g_piping) {
        static const char LINE[] = "a line from the callback\n";
        const pid_t self = (pid_t)syscall(SYS_gettid);
        const ssize_t n = write(STDOUT_FILENO, LINE, sizeof LINE - 1);
        if (n < 0 && errno == EPIPE && g_handlerThread == self) return 1;
        *failure = "the write into a pipe without a reader neither ended the program nor ran its handler there";
        return 6;
    }
    sigset_t mask;
    sigemptyset(&mask);
    pthread_sigmask(SIG_BLOCK, NULL, &mask);
    if (Bits(&mask) != Bits(&g_registrant)) {
        *failure = "the callback runs under another signal mask than the registering thread's";
        return 3;
    }
    int result = Spawned(failure);
    if (result == 0) result = Forked(failure);
    return result == 0 ? 1 : result;
}

static void Callback(const CmdApiEvent* event) {
    if (event->category != CATEGORY_DEVICE || event->eventCode != DT_AVAILABLE) return;
    pthread_mutex_lock(&g_lock);
    const int first = g_done == 0;
    pthread_mutex_unlock(&g_lock);
    if (!first) return;
    const char* failure = NULL;
    const int done = RunFromCallback(&failure);
    pthread_mutex_lock(&g_lock);
    g_failure = failure;
    g_done = done;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static void OnPipeSignal(int signal) {
    (void)signal;
    g_handlerThread = (pid_t)syscall(SYS_gettid);
}

static void BlockAndRegister(void) {
    if (pthread_sigmask(SIG_SETMASK, &g_registrant, NULL) != 0) Fail(2, "pthread_sigmask");
    if (!CmdApi_Register(Callback)) Fail(2, "CmdApi_Register refused");
}

static void* RegisteringThread(void* unused) {
    (void)unused;
    BlockAndRegister();
    return NULL;
}

int main(int argc, char** argv) {
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, NULL);
    sigemptyset(&g_registrant);
    if (argc >= 3 && strcmp(argv[1], "spawn") == 0) {
        for (int i = 3; i < argc; ++i) sigaddset(&g_registrant, atoi(argv[i]));
        if (strcmp(argv[2], "main") == 0) {
            BlockAndRegister();
        } else {
            pthread_t thread;
            if (pthread_create(&thread, NULL, RegisteringThread, NULL) != 0) Fail(2, "pthread_create");
            pthread_join(thread, NULL);
        }
    } else if (argc == 3 && strcmp(argv[1], "pipe") == 0) {
        g_piping = 1;
        if (strcmp(argv[2], "handler") == 0) {
            struct sigaction action;
            memset(&action, 0, sizeof action);
            action.sa_handler = OnPipeSignal;
            sigemptyset(&action.sa_mask);
            sigaction(SIGPIPE, &action, NULL);
        }
        BlockAndRegister();
    } else {
        Fail(2, "usage: signalmaskclient spawn main|thread [SIGNAL...] | pipe default|handler");
    }
    /* The callback's checks wait for two helpers, WAIT_SECONDS at most each. */
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += 3 * WAIT_SECONDS;
    pthread_mutex_lock(&g_lock);
    while (g_done == 0 && pthread_cond_timedwait(&g_changed, &g_lock, &until) != ETIMEDOUT) {
    }
    const int done = g_done;
    const char* failure = g_failure;
    pthread_mutex_unlock(&g_lock);
    if (done == 0) Fail(2, "no DT_AVAILABLE was heard");
    if (done != 1) Fail(done, failure);
    if (!CmdApi_Unregister()) Fail(2, "CmdApi_Unregister refused");
    return 0;
}
