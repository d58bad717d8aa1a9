/* SPDX-License-Identifier: MIT */
/* A program that links only the library, for the tests whose readers go away:
 * its debugger output (ZELV_DEBUG_OUTPUT naming a FIFO or standard error) and
 * its standard output may lead to readers that end while it runs.
 *
 *   brokenpipeclient [linebuffered [handler]]
 *                      registers, then waits until its standard input ends
 *                      (the test ends the readers first); then lists the
 *                      adapters, connects to the modem, asks for the signal
 *                      strength, starts a call, stops it and unregisters.
 *                      With linebuffered, standard output is line-buffered
 *                      (as stdbuf -oL makes it) from the start; with handler,
 *                      SIGPIPE has a handler of the program's, which no write
 *                      of the library may run.
 *
 * It writes nothing itself but a failure, on standard error. Exit status 0
 * when every step was heard and SIGPIPE is handled as at the start (its
 * disposition, this thread's mask, nothing pending); 2 when a step was not
 * heard within WAIT_SECONDS (named); 3 when SIGPIPE's handling changed or its
 * handler ran. */
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "library/ZelvDll.h"

#define CLIENT_NAME "brokenpipeclient"
#include "clientwait.h"

#define MODEM_NAME "Zelv QMI Modem"

static int g_listed;    /* a DT_AVAILABLE record named the modem */
static int g_connected; /* DT_CONNECT */
static int g_signal;    /* MT_GET_SIGNAL_STRENGTH_RSP */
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
    } else if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_GET_SIGNAL_STRENGTH_RSP) {
        g_signal = 1;
    } else if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_START_CONNECTION_RSP) {
        g_handle = event->u.StartConnectionRsp.PktDataHandle;
        g_started = event->u.StartConnectionRsp.ResultCode == 0 ? 1 : -1;
    } else if (event->category == CATEGORY_MESSAGE && event->eventCode == MT_STOP_CONNECTION_RSP) {
        g_stopped = event->u.StopConnectionRsp.ResultCode == 0 ? 1 : -1;
    }
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static volatile sig_atomic_t g_handled; /* SIGPIPE's handler ran */

static void OnPipeSignal(int signal) {
    (void)signal;
    g_handled = 1;
}

int main(int argc, char** argv) {
    if (argc >= 2 && strcmp(argv[1], "linebuffered") == 0) setvbuf(stdout, NULL, _IOLBF, 0);
    if (argc >= 3 && strcmp(argv[2], "handler") == 0) {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_handler = OnPipeSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGPIPE, &action, NULL);
    }
    const struct PipeSignal before = PipeSignalNow();

    if (!CmdApi_Register(Callback)) Fail(2, "CmdApi_Register refused");
    char buffer[64];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    WaitFor(&g_listed, 1, "the modem was not listed");
    if (!CmdApi_EstablishDevice(MODEM_NAME)) Fail(2, "CmdApi_EstablishDevice refused");
    WaitFor(&g_connected, 1, "no DT_CONNECT");
    if (!CmdApi_GetSignalStrengthReq()) Fail(2, "CmdApi_GetSignalStrengthReq refused");
    WaitFor(&g_signal, 1, "the signal strength was not answered");
    if (CmdApi_StartConnectionReq(NULL, NULL, NULL, NULL, "internet", NULL, 0, NULL, NULL) == 0)
        Fail(2, "the start returned 0");
    WaitFor(&g_started, 1, "the call was not started");
    if (!CmdApi_StopConnectionReq(g_handle)) Fail(2, "CmdApi_StopConnectionReq refused");
    WaitFor(&g_stopped, 1, "the call was not stopped");
    CmdApi_Unregister();

    ExpectPipeSignalAsBefore(before);
    if (g_handled) Fail(3, "a write of the library ran SIGPIPE's handler");
    return 0;
}
