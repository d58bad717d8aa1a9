// SPDX-License-Identifier: MIT
// The built desktop program in a real window: choosing the modem, connecting,
// and the settings saved when the window is closed.
#include "tests/xwindow/realwindow.h"

namespace {

using namespace std::chrono_literals;
using namespace zelvtest;

// At the second start the saved modem is preselected: choosing it (the item
// already selected) establishes it.
TEST_F(RealWindowTest, ChoosingThePreselectedModemAtTheNextStartEstablishesIt) {
    for (const char* keys : {"Down Return", "Return"}) {
        ASSERT_NO_FATAL_FAILURE(StartAndEstablish(keys));
        ASSERT_TRUE(CloseFromTitleBar());
        ASSERT_EQ(WaitForEnd(), 0) << ReadFile(m_folder + "/program.out");
    }
}

TEST_F(RealWindowTest, ConnectsTheModemShowsDisconnectAndSavesTheSettingsOnClose) {
    // Open the device list and take its first entry, the modem.
    ASSERT_NO_FATAL_FAILURE(StartAndEstablish());

    // Established: the button offers "Connect" in black.
    int connectWidth = 0;
    ASSERT_TRUE(WaitUntil([&] { return (connectWidth = ConnectLabelWidth(m_folder + "/established.png")) > 0; }))
        << "the Connect button was not enabled";

    Click(CONNECT_X, CONNECT_Y);
    ASSERT_TRUE(WaitUntil([&] { return Logged("Process_WDSStartNetworkInterfaceRspUID()"); })) << ReadFile(m_log);
    // "Disconnect" is longer than "Connect" (and "Abort" shorter): the label
    // grows once the connection is up.
    const std::string shot = m_folder + "/connected.png";
    int connectedWidth = 0;
    EXPECT_TRUE(WaitUntil([&] { return (connectedWidth = ConnectLabelWidth(shot)) * 5 > connectWidth * 6; }))
        << "label widths: " << connectWidth << " then " << connectedWidth;
    EXPECT_FALSE(Logged("Abort")) << ReadFile(m_log);
    int status = 0;
    EXPECT_EQ(RunCommand("convert " + Quote(shot) + " -format %wx%h info:", status),
              std::to_string(SHEET_WIDTH) + "x" + std::to_string(SHEET_HEIGHT));
    const std::string kept = ::testing::TempDir() + "/zelvane_connected.png";
    if (std::system(("cp " + Quote(shot) + " " + Quote(kept)).c_str()) == 0)
        std::printf("screenshot of the connected window: %s\n", kept.c_str());

    ASSERT_TRUE(CloseFromTitleBar());
    EXPECT_EQ(WaitForEnd(), 0) << "the program did not end well after its window was closed: "
                               << ReadFile(m_folder + "/program.out");

    const std::string profile = ReadFile(m_folder + "/config/zelv/user.reg");
    EXPECT_NE(profile.find("\"passwordEdit\"=hex:"), std::string::npos) << profile;
    EXPECT_EQ(MaskPassword(profile),
              "Windows Registry Editor Version 5.00\n"
              "\n"
              "[HKEY_CURRENT_USER]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Manufacturer]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Manufacturer\\Zelvane]\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Manufacturer\\Zelvane\\Override]\n"
              "\"apnNameCheck\"=dword:00000000\n"
              "\"apnNameEdit\"=\"\"\n"
              "\"authPrefCheck\"=dword:00000000\n"
              "\"authPrefCombo\"=dword:00000000\n"
              "\"devicenameCombo\"=\"Zelv QMI Modem\"\n"
              "\"ipAddressCheck\"=dword:00000000\n"
              "\"ipAddressIpAddr\"=\"0.0.0.0\"\n"
              "\"passwordCheck\"=dword:00000000\n"
              "\"passwordEdit\"=hex:<protected>\n"
              "\"primaryDnsCheck\"=dword:00000000\n"
              "\"primaryDnsIpAddr\"=\"0.0.0.0\"\n"
              "\"primaryNbnsCheck\"=dword:00000000\n"
              "\"primaryNbnsIpAddr\"=\"0.0.0.0\"\n"
              "\"secondaryDnsCheck\"=dword:00000000\n"
              "\"secondaryDnsIpAddr\"=\"0.0.0.0\"\n"
              "\"secondaryNbnsCheck\"=dword:00000000\n"
              "\"secondaryNbnsIpAddr\"=\"0.0.0.0\"\n"
              "\"usernameCheck\"=dword:00000000\n"
              "\"usernameEdit\"=\"\"\n"
              "\n"
              "[HKEY_CURRENT_USER\\Software\\Manufacturer\\Zelvane\\Settings]\n"
              "\"autoconnectCheck\"=dword:00000000\n"
              "\n");
}

}  // namespace
