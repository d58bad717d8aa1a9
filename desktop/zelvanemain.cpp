// The program's entry and composition root: the one application object, the
// simulated device world as this machine's device world (built on first use,
// from ZELV_DEVICE_WORLD or the default), and the start-up of the window
// layer, which runs Zelvane::InitInstance.
#include "desktop/zelvane.h"
#include "platform/sim/world.h"

Zelvane theApp;

int main(int argc, char** argv) {
    platform::sim::UseAsDeviceWorld();
    return platform::ui::AppMain(argc, argv);
}
