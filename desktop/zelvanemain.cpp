// SPDX-License-Identifier: MIT
// The program's entry and composition root: the one application object, the
// simulated device world as this machine's device world (built on first use,
// from ZELV_DEVICE_WORLD or the default), and the start-up of the window
// layer, which runs Zelvane::InitInstance.
#include <signal.h>

#include "desktop/zelvane.h"
#include "platform/sim/world.h"

Zelvane theApp;

int main(int argc, char** argv) {
    // The program's output may go to a reader that ends before it does
    // (`Zelvane 2>&1 | head`): its writes then fail and are lost, and the
    // program goes on, its settings saved as it ends.
    ::signal(SIGPIPE, SIG_IGN);
    platform::sim::UseAsDeviceWorld();
    return platform::ui::AppMain(argc, argv);
}
