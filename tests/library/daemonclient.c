/* SPDX-License-Identifier: MIT */
/* A plain C program written as a daemon is, linking the library (its header
 * and the library alone, so the library's dispatcher is made at load, before
 * main):
 *
 *   daemonclient signals   blocks SIGHUP, SIGINT and SIGTERM first thing in
 *                          main and takes them from a signalfd; lists the
 *                          adapters, connects, starts a call and asks for the
 *                          signal strength (so every thread of the library and
 *                          of the simulated world runs), then sends each of
 *                          the three signals to itself and reads it from the
 *                          signalfd; then unregisters
 *   daemonclient exitheld  lists the adapters, then connects while main holds
 *                          a lock that the callback of DT_CONNECT waits for,
 *                          and calls exit() once that callback waits
 *
 * Exits with 0 when every step was done; 2 with the step named when one was
 * not heard or failed; 3 when the library changed main's signal mask. Killed
 * by a signal the program blocks when the library let a thread of its own take
 * it; hangs when the end of the process waits for the held callback. */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include "ZelvDll.h"

#define CLIENT_NAME "daemonclient"
#include "clientwait.h"

#define MODEM_NAME "Zelv QMI Modem"

static int g_listed;    /* a DT_AVAILABLE record named the modem */
static int g_connected; /* DT_CONNECT */
static int g_started;   /* MT_START_CONNECTION_RSP */
static int g_signal;    /* MT_GET_SIGNAL_STRENGTH_RSP */

/* exitheld: main holds it while it exits; the callback of DT_CONNECT waits for it. */
static pthread_mutex_t g_exiting = PTHREAD_MUTEX_INITIALIZER;
static int g_holdConnect;

static void Callback(const CmdApiEvent* event) {
    pthread_mutex_lock(&g_lock);
    int wait = 0;
    if (event->category == CATEGORY_DEVICE && event->eventCode == DT_AVAILABLE) {
        for (const char* name = event->u.Device.DeviceNames; *name != '\0'; name += strlen(name) + 1) {
            if (strcmp(name, MODEM_NAME) == 0) g_listed = 1;
        }
    } else if (event->category == CATEGORY_DEVICE && event->eventCode == DT_CONNECT) {
        g_connected = 1;
        wait = g_holdConnect;
    } else if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_START_CONNECTION_RSP) {
        g_started = 1;
    } else if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_GET_SIGNAL_STRENGTH_RSP) {
        g_signal = 1;
    }
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
    if (wait) {
        /* For good: main holds it until the process has ended. */
        pthread_mutex_lock(&g_exiting);
        pthread_mutex_unlock(&g_exiting);
    }
}

static void RegisterAndList(void) {
    if (!CmdApi_Register(Callback)) Fail(2, "CmdApi_Register refused");
    WaitFor(&g_listed, 1, "the modem was not listed");
}

static int Signals(void) {
    static const int SIGNALS[] = {SIGHUP, SIGINT, SIGTERM};
    sigset_t blocked;
    sigemptyset(&blocked);
    for (size_t i = 0; i < sizeof SIGNALS / sizeof SIGNALS[0]; ++i) sigaddset(&blocked, SIGNALS[i]);
    if (pthread_sigmask(SIG_BLOCK, &blocked, NULL) != 0) Fail(2, "pthread_sigmask");
    const int fd = signalfd(-1, &blocked, SFD_CLOEXEC);
    if (fd < 0) Fail(2, "signalfd");

    RegisterAndList();
    if (!CmdApi_EstablishDevice(MODEM_NAME)) Fail(2, "CmdApi_EstablishDevice refused");
    WaitFor(&g_connected, 1, "no DT_CONNECT");
    if (CmdApi_StartConnectionReq(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) == 0)
        Fail(2, "the start returned 0");
    WaitFor(&g_started, 1, "no MT_START_CONNECTION_RSP");
    if (!CmdApi_GetSignalStrengthReq()) Fail(2, "CmdApi_GetSignalStrengthReq refused");
    WaitFor(&g_signal, 1, "no MT_GET_SIGNAL_STRENGTH_RSP");

    /* Every thread it made was made from this one: its mask is as it was. */
    sigset_t now;
    sigemptyset(&now);
    if (pthread_sigmask(SIG_BLOCK, NULL, &now) != 0) Fail(2, "pthread_sigmask");
    for (int s = 1; s < SIGRTMIN; ++s) {
        if (sigismember(&now, s) != sigismember(&blocked, s)) Fail(3, "the library changed main's signal mask");
    }

    for (size_t i = 0; i < sizeof SIGNALS / sizeof SIGNALS[0]; ++i) {
        if (kill(getpid(), SIGNALS[i]) != 0) Fail(2, "kill");
        struct pollfd p = {fd, POLLIN, 0};
        if (poll(&p, 1, WAIT_SECONDS * 1000) != 1) Fail(2, "the signal did not reach the signalfd");
        struct signalfd_siginfo info;
        if (read(fd, &info, sizeof info) != (ssize_t)sizeof info) Fail(2, "read from the signalfd");
        if ((int)info.ssi_signo != SIGNALS[i]) Fail(2, "another signal reached the signalfd");
    }
    if (!CmdApi_Unregister()) Fail(2, "CmdApi_Unregister refused");
    close(fd);
    return 0;
}

static int ExitHeld(void) {
    RegisterAndList();
    pthread_mutex_lock(&g_exiting);
    pthread_mutex_lock(&g_lock);
    g_holdConnect = 1;
    pthread_mutex_unlock(&g_lock);
    if (!CmdApi_EstablishDevice(MODEM_NAME)) Fail(2, "CmdApi_EstablishDevice refused");
    /* The callback has marked it and is on its way to wait for g_exiting. */
    WaitFor(&g_connected, 1, "no DT_CONNECT");
    exit(0);
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "signals") == 0) return Signals();
    if (argc == 2 && strcmp(argv[1], "exitheld") == 0) return ExitHeld();
    Fail(2, "usage: daemonclient signals | exitheld");
}
