/* SPDX-License-Identifier: MIT */
// The desktop program's windows on the headless backend, against the real
// library and a device world of one simulated QMI modem and one USB network
// adapter that is not a modem. Each test has its own configuration folder, so
// the profile file and the protection key are its own.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "desktop/resource.h"
#include "desktop/zelvane.h"
#include "desktop/zelvanedlg.h"
#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/world.h"
#include "platform/ui/headless.h"

inline constexpr const char* MODEM = "Zelv QMI Modem";
inline constexpr const char* ETHERNET = "Zelv USB Ethernet";
inline constexpr const char* PIN1 = "7391";
inline constexpr const char* PUK1 = "40518826";

class ZelvaneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    virtual void ConfigureModem(platform::sim::QmiModemConfig&) {}
    // A new world of the modem and the USB adapter.
    void AddAdapters();
    // Empties the world and waits until the library has listed no adapters, so
    // that its next registration lists them again.
    void EmptyTheLibrarysList();

    // Pumps the window thread's messages until the condition holds; false
    // after the time-out.
    static bool WaitUntil(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout = std::chrono::seconds(5));

    // Creates the main window and waits until the modem is listed.
    ZelvaneDlg& Open();
    // Picks the named device and waits until it is established.
    void Establish(const std::string& name = MODEM);

    static platform::ui::WindowHandle Item(const platform::ui::CWnd& page, int id);
    static std::string Text(const platform::ui::CWnd& page, int id);
    static bool Usable(const platform::ui::CWnd& page, int id);
    static bool Shown(const platform::ui::CWnd& page, int id);
    // The device list's entries and its selection (-1 for none).
    std::vector<std::string> DeviceEntries() const;
    int DeviceSelection() const;
    bool Pick(const std::string& name);
    std::vector<std::string> BoxTexts() const;

    ConnectionPage& Connection() { return m_dlg->Connection(); }
    SimPage& Sim() { return m_dlg->Sim(); }

    std::string m_configFolder;
    Zelvane m_app;
    std::unique_ptr<ZelvaneDlg> m_dlg;
    std::shared_ptr<platform::sim::QmiModem> m_modem;
    platform::sim::AdapterId m_modemId = 0;
};
