// SPDX-License-Identifier: MIT
// A plain C++ program that links the library alone and leaves data of its own
// on the library's dispatcher thread from its callback: per-thread data whose
// destructor takes a lock that main holds while it calls exit().
//
//   exitclient threadlocal   a thread_local object with such a destructor
//   exitclient key           a pthread key whose destructor does the same
//
// Exits with 0 through exit() once the callback has left its data; 2 with the
// step named when one was not heard or failed. Hangs when the end of the
// process waits for the dispatcher's system thread to be gone.
#include <pthread.h>
#include <string.h>

#include "ZelvDll.h"

#define CLIENT_NAME "exitclient"
#include "clientwait.h"

namespace {

// Held by main from before the registration until the process has ended.
pthread_mutex_t g_exiting = PTHREAD_MUTEX_INITIALIZER;
int g_left;  // the callback has left its data on the dispatcher
bool g_useKey;
pthread_key_t g_key;

void TakeTheExitingLock() {
    pthread_mutex_lock(&g_exiting);
    pthread_mutex_unlock(&g_exiting);
}

struct PerThread {
    bool made = false;
    ~PerThread() {
        if (made) TakeTheExitingLock();
    }
};
thread_local PerThread t_perThread;

void Callback(const CmdApiEvent* event) {
    if (event->category != CATEGORY_DEVICE || event->eventCode != DT_AVAILABLE) return;
    if (g_useKey) {
        pthread_setspecific(g_key, &g_key);
    } else {
        t_perThread.made = true;
    }
    pthread_mutex_lock(&g_lock);
    g_left = 1;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (strcmp(argv[1], "threadlocal") != 0 && strcmp(argv[1], "key") != 0))
        Fail(2, "usage: exitclient threadlocal | key");
    g_useKey = strcmp(argv[1], "key") == 0;
    if (pthread_key_create(&g_key, [](void*) { TakeTheExitingLock(); }) != 0) Fail(2, "pthread_key_create");
    pthread_mutex_lock(&g_exiting);
    if (!CmdApi_Register(Callback)) Fail(2, "CmdApi_Register refused");
    WaitFor(&g_left, 1, "no DT_AVAILABLE was heard");
    exit(0);
}
