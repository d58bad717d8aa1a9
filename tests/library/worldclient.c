/* SPDX-License-Identifier: MIT */
/* A program that links only the library, for the tests of a device world the
 * library cannot have at first:
 *
 *   worldclient unlisted [pending]
 *       registers and asks for the modem, which no world lists: the library
 *       has said on standard error why it has no world by the time it answers
 *       DT_CONNECT_FAIL; then unregisters. With "pending" it is started with
 *       SIGPIPE blocked and first raises one for its thread (the library's
 *       threads do not block SIGPIPE, so one raised for the process would be
 *       theirs), which must be the one pending at the end.
 *   worldclient retry [<from> <to>]
 *       registers with no file descriptor free, so the default world cannot
 *       be loaded; frees them, unregisters and registers again: the modem is
 *       then listed. With <from> and <to>, the first registration has its
 *       descriptors but finds no default world, which is then renamed from
 *       <from> to <to> (where the library looks for it).
 *   worldclient names <count>
 *       registers and waits until the world's <count> adapters are listed;
 *       then asks for each by the name it is listed by: CmdApi_EstablishDevice
 *       takes every one, and each connects (DT_CONNECT) and is let go again
 *       (DT_DISCONNECT). For a world file whose adapters are all modems.
 *
 * It writes nothing itself but a failure, on standard error. Exit status 0
 * when every step was heard and SIGPIPE is handled as at the start (its
 * disposition, this thread's mask, what is pending); 2 when a step was not
 * heard within WAIT_SECONDS (named); 3 when SIGPIPE's handling changed; 4 on
 * a wrong use. */
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "ZelvDll.h"

#define CLIENT_NAME "worldclient"
#include "clientwait.h"

#define MODEM_NAME "Zelv QMI Modem"
#define MAX_HELD 4096

static int g_listed;    /* a DT_AVAILABLE record named the modem */
static int g_connected; /* DT_CONNECT 1, DT_CONNECT_FAIL -1 */
static int g_ended;     /* DT_DISCONNECT 1 */
/* The names of the last DT_AVAILABLE record, as it gave them. */
static char g_names[64 * 256 + 1];
static size_t g_namesBytes;
static int g_namesCount;

static void Callback(const CmdApiEvent* event) {
    if (event->category != CATEGORY_DEVICE) return;
    pthread_mutex_lock(&g_lock);
    if (event->eventCode == DT_AVAILABLE) {
        int count = 0;
        const char* name = event->u.Device.DeviceNames;
        for (; *name != '\0'; name += strlen(name) + 1, ++count) {
            if (strcmp(name, MODEM_NAME) == 0) g_listed = 1;
        }
        g_namesBytes = (size_t)(name - event->u.Device.DeviceNames) + 1;
        if (g_namesBytes <= sizeof g_names) {
            memcpy(g_names, event->u.Device.DeviceNames, g_namesBytes);
            g_namesCount = count;
        }
    } else if (event->eventCode == DT_CONNECT) {
        g_connected = 1;
    } else if (event->eventCode == DT_CONNECT_FAIL) {
        g_connected = -1;
    } else if (event->eventCode == DT_DISCONNECT) {
        g_ended = 1;
    }
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

static void Unlisted(int pending) {
    if (pending) {
        if (!PipeSignalBlocked()) Fail(4, "\"pending\" wants SIGPIPE blocked from the start");
        pthread_kill(pthread_self(), SIGPIPE);
    }
    if (!CmdApi_Register(Callback)) Fail(2, "CmdApi_Register refused");
    if (!CmdApi_EstablishDevice(MODEM_NAME)) Fail(2, "CmdApi_EstablishDevice refused");
    WaitFor(&g_connected, -1, "no DT_CONNECT_FAIL");
    CmdApi_Unregister();
    if (pending) {
        /* Exactly the one raised: taken, nothing is left. */
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const struct timespec now = {0, 0};
        if (sigtimedwait(&pipe, NULL, &now) != SIGPIPE) Fail(3, "the SIGPIPE raised before is not pending");
    }
}

static void Retry(const char* from, const char* to) {
    static int held[MAX_HELD];
    int count = 0;
    if (from == NULL) {
        /* Every descriptor taken (within a bound, to hold them). */
        struct rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        if (limit.rlim_cur > MAX_HELD) {
            limit.rlim_cur = MAX_HELD;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        while (count < MAX_HELD) {
            const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) break;
            held[count++] = fd;
        }
        if (count == MAX_HELD || errno != EMFILE) Fail(4, "the descriptors could not all be taken");
    }
    const int registered = CmdApi_Register(Callback);
    while (count > 0) close(held[--count]);
    if (!registered) Fail(2, "the first CmdApi_Register refused");
    if (from != NULL && rename(from, to) != 0) Fail(4, "the default world could not be put in place");
    CmdApi_Unregister();
    if (!CmdApi_Register(Callback)) Fail(2, "CmdApi_Register refused");
    WaitFor(&g_listed, 1, "the modem was not listed after the second CmdApi_Register");
    CmdApi_Unregister();
}

static void Names(int count) {
    static char names[sizeof g_names];
    struct timespec until;
    if (!CmdApi_Register(Callback)) Fail(2, "CmdApi_Register refused");
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += WAIT_SECONDS;
    pthread_mutex_lock(&g_lock);
    while (g_namesCount != count) {
        if (pthread_cond_timedwait(&g_changed, &g_lock, &until) == ETIMEDOUT) break;
    }
    const int listed = g_namesCount;
    memcpy(names, g_names, sizeof names);
    pthread_mutex_unlock(&g_lock);
    if (listed != count) Fail(2, "the world's adapters were not all listed");
    for (const char* name = names; *name != '\0'; name += strlen(name) + 1) {
        pthread_mutex_lock(&g_lock);
        g_connected = 0;
        g_ended = 0;
        pthread_mutex_unlock(&g_lock);
        if (!CmdApi_EstablishDevice(name)) {
            fprintf(stderr, CLIENT_NAME ": refused: \"%s\" (%zu bytes)\n", name, strlen(name));
            Fail(2, "CmdApi_EstablishDevice refused a name the world lists");
        }
        WaitFor(&g_connected, 1, "a listed modem did not connect");
        if (!CmdApi_TerminateDevice()) Fail(2, "CmdApi_TerminateDevice refused");
        WaitFor(&g_ended, 1, "a listed modem was not let go");
    }
    CmdApi_Unregister();
}

int main(int argc, char** argv) {
    const struct PipeSignal before = PipeSignalNow();

    if (argc >= 2 && strcmp(argv[1], "unlisted") == 0) {
        Unlisted(argc >= 3 && strcmp(argv[2], "pending") == 0);
    } else if ((argc == 2 || argc == 4) && strcmp(argv[1], "retry") == 0) {
        Retry(argc == 4 ? argv[2] : NULL, argc == 4 ? argv[3] : NULL);
    } else if (argc == 3 && strcmp(argv[1], "names") == 0) {
        Names(atoi(argv[2]));
    } else {
        Fail(4, "usage: worldclient unlisted [pending] | retry [<from> <to>] | names <count>");
    }

    ExpectPipeSignalAsBefore(before);
    return 0;
}
