// SPDX-License-Identifier: MIT
// Opens the About box and a sheet with the Connection and SIM pages from the
// resource script on the X display, takes a screenshot of the About box and of
// each page, and prints the dialog base units and each window's client size:
//   zelvui_smoke <folder>   ->  "units XxY" / "about WxH" / "sheet WxH" lines,
//                               <folder>/about.png, sheet.png (Connection), sim.png
// Exit code 77 when no display can be opened.
#include <FL/Fl.H>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop/resource.h"
#include "platform/ui/backend.h"
#include "platform/ui/controls.h"
#include "platform/ui/headless.h"
#include "platform/ui/propertysheet.h"
#include "platform/ui/winapp.h"
#include "platform/ui/windowstate.h"

using namespace platform::ui;

namespace {

// Runs 40 rounds of handing queued application messages to their windows and letting FLTK process
// events for up to 25 ms each, so at most about a second, giving every window time to map and
// paint before xwd reads it.
void Settle() {
    for (int i = 0; i < 40; ++i) {
        PumpMessages();
        Fl::wait(0.025);
    }
}

// Grabs the window whose title matches with xwd and converts it to PNG; the result is the shell
// pipeline's exit status, which is that of convert.
bool Screenshot(const std::string& title, const std::string& file) {
    std::string command = "xwd -silent -name '" + title + "' | convert xwd:- png:'" + file + "'";
    return std::system(command.c_str()) == 0;
}

// Prints the client area in pixels; the test expects these numbers to equal the dialog-unit sizes
// scaled by the base units printed first.
void PrintSize(const char* what, CWnd& window) {
    Rect r;
    window.GetClientRect(r);
    std::printf("%s %dx%d\n", what, r.Width(), r.Height());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zelvui_smoke <folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    // 77 is the status the smoke test treats as "no display here" and skips on.
    if (!SelectBackend(BackendKind::Fltk)) {
        std::fprintf(stderr, "zelvui_smoke: cannot open the display\n");
        return 77;
    }
    CWinApp app("zelvui_smoke");
    // Printed before anything else, because the test reads the units with sscanf from the very
    // start of the output.
    const detail::BaseUnits units = detail::DialogBaseUnits();
    std::printf("units %dx%d\n", units.x, units.y);

    CDialog about(IDD_ABOUTBOX);
    if (!about.Create()) return 1;
    // xwd later finds the window by exactly this title.
    about.SetWindowText("About Zelvane");
    about.GetDlgItem(IDC_PRODUCT_NAME)->SetWindowText("Zelvane");
    about.GetDlgItem(IDC_VERSION)->SetWindowText("Version 1.5.0.0");
    about.GetDlgItem(IDC_COPYRIGHT)->SetWindowText("Copyright (C) 2024 Zelv Project");
    about.GetDlgItem(IDC_DLL_VERSION)->SetWindowText("ZelvDll.dll Version 1.5.0.0");
    about.ShowWindow(SW_SHOW);
    Settle();
    // ok gathers every screenshot's result; a failed one does not stop the run but makes the exit
    // status 1.
    bool ok = Screenshot("About Zelvane", folder + "/about.png");
    PrintSize("about", about);
    about.DestroyWindow();

    CPropertyPage connection(IDD_CONNECTION), sim(IDD_SIM);
    CPropertySheet sheet("Zelvane smoke");
    // The flags are set before AddPage and Create so they are in place when the sheet and its
    // pages are built.
    sheet.m_psh.flags = PSH_NOAPPLYNOW;
    connection.m_psp.flags = 0;
    sim.m_psp.flags = 0;
    sheet.AddPage(&connection);
    sheet.AddPage(&sim);
    if (!sheet.Create()) return 1;
    // Visiting the SIM page and coming back leaves Connection as the active page for the first
    // screenshot.
    sheet.SetActivePage(1);
    sheet.SetActivePage(0);
    sheet.GetDlgItem(IDOK)->ShowWindow(SW_HIDE);
    sheet.GetDlgItem(IDCANCEL)->SetWindowText("Close");
    // The combo gets a single entry, so SetCurSel(0) selects it.
    auto* devices = static_cast<CComboBox*>(connection.GetDlgItem(IDC_DEVICE_COMBO));
    devices->AddString("Simulated QMI modem");
    devices->SetCurSel(0);
    static_cast<CButton*>(connection.GetDlgItem(IDC_PASSWORD_CHECK))->SetCheck(BST_CHECKED);
    connection.GetDlgItem(IDC_PASSWORD_EDIT)->EnableWindow(true);
    connection.GetDlgItem(IDC_PASSWORD_EDIT)->SetWindowText("secret");
    connection.GetDlgItem(IDC_PRIMARY_DNS)->SetWindowText("10.0.0.1");
    static_cast<CProgressCtrl*>(connection.GetDlgItem(IDC_SIGNAL_PROGRESS))->SetPos(50);
    connection.GetDlgItem(IDC_RADIO_INTERFACE)->SetWindowText("UMTS");
    connection.GetDlgItem(IDC_REGISTRATION_STATE)->SetWindowText("Registered");
    connection.GetDlgItem(IDC_CS_ATTACHED_ICON)->ShowWindow(SW_SHOW);
    // The controls are filled so the screenshot shows more than a blank window; the test wants
    // over 20 colours in sheet.png.
    sheet.BeginWaitCursor();
    Settle();
    ok = Screenshot("Zelvane smoke", folder + "/sheet.png") && ok;
    PrintSize("sheet", sheet);
    // The sheet keeps its title, so the same xwd name captures the SIM page; the test expects
    // sim.png at the sheet's size.
    sheet.SetActivePage(1);
    Settle();
    ok = Screenshot("Zelvane smoke", folder + "/sim.png") && ok;
    sheet.EndWaitCursor();
    sheet.DestroyWindow();
    // Lets the toolkit process the destruction before the program exits.
    Settle();
    return ok ? 0 : 1;
}
