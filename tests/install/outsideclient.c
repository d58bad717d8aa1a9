/* SPDX-License-Identifier: MIT */
/* A program as an outside user writes it: it includes only the library's
 * header, links only the library and chooses no device world, so it runs on the
 * library's default one. It lists the adapters, connects to the modem, starts a
 * packet-data call and stops it.
 *
 *   outsideclient            exits with 0 once the call has been started and stopped
 *   outsideclient register   registers and unregisters (the default world is
 *                            loaded, or told missing, while it registers)
 *
 * Each step is printed as it is heard; a step not heard within WAIT_SECONDS
 * fails the run (exit status 2, with the step named). */
#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include "ZelvDll.h"

#define MODEM_NAME "Zelv QMI Modem"
#define WAIT_SECONDS 20

static pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t g_changed = PTHREAD_COND_INITIALIZER;
static int g_listed;    /* a DT_AVAILABLE record named the modem */
static int g_connected; /* DT_CONNECT */
static int g_started;   /* MT_START_CONNECTION_RSP: 1 success, -1 failure */
static int g_stopped;   /* MT_STOP_CONNECTION_RSP: 1 success, -1 failure */
static uint32_t g_handle;

static void Callback(const CmdApiEvent* event) {
    pthread_mutex_lock(&g_lock);
    if (event->category == CATEGORY_DEVICE && event->eventCode == DT_AVAILABLE) {
        for (const char* name = event->u.Device.DeviceNames; *name != '\0'; name += strlen(name) + 1) {
            if (strcmp(name, MODEM_NAME) == 0) g_listed = 1;
        }
    } else if (event->category == CATEGORY_DEVICE && event->eventCode == DT_CONNECT) {
        g_connected = 1;
    } else if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_START_CONNECTION_RSP) {
        g_handle = event->u.StartConnectionRsp.PktDataHandle;
        g_started = event->u.StartConnectionRsp.ResultCode == 0 ? 1 : -1;
    } else if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_STOP_CONNECTION_RSP) {
        g_stopped = event->u.StopConnectionRsp.ResultCode == 0 ? 1 : -1;
    }
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static void Fail(const char* what) {
    fprintf(stderr, "outsideclient: %s\n", what);
    exit(2);
}

/* Waits until *flag is no longer 0 and fails the run unless it became 1. */
static void WaitFor(const int* flag, const char* what) {
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += WAIT_SECONDS;
    pthread_mutex_lock(&g_lock);
    while (*flag == 0) {
        if (pthread_cond_timedwait(&g_changed, &g_lock, &until) == ETIMEDOUT) break;
    }
    const int value = *flag;
    pthread_mutex_unlock(&g_lock);
    if (value != 1) Fail(what);
}

int main(int argc, char** argv) {
    if (!CmdApi_Register(Callback)) Fail("CmdApi_Register refused");
    if (argc > 1 && strcmp(argv[1], "register") == 0) {
        CmdApi_Unregister();
        printf("registered\n");
        return 0;
    }
    WaitFor(&g_listed, "the modem was not listed");
    printf("listed: %s\n", MODEM_NAME);
    if (!CmdApi_EstablishDevice(MODEM_NAME)) Fail("CmdApi_EstablishDevice refused");
    WaitFor(&g_connected, "no DT_CONNECT");
    printf("connected\n");
    if (CmdApi_StartConnectionReq(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) == 0)
        Fail("the start returned 0");
    WaitFor(&g_started, "the call was not started");
    printf("started: handle %u\n", (unsigned)g_handle);
    if (!CmdApi_StopConnectionReq(g_handle)) Fail("CmdApi_StopConnectionReq refused");
    WaitFor(&g_stopped, "the call was not stopped");
    printf("stopped\n");
    CmdApi_Unregister();
    return 0;
}
