// The program's entry: the one application object and the start-up of the
// window layer, which runs Zelvane::InitInstance.
#include "desktop/zelvane.h"

Zelvane theApp;

int main(int argc, char** argv) { return platform::ui::AppMain(argc, argv); }
