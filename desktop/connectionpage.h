/* SPDX-License-Identifier: MIT */
// The "Connection" page: picks the modem, holds the connection's overrides,
// connects, aborts and disconnects, and shows signal, radio interface,
// registration and attach states.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/sendabletext.h"
#include "desktop/cmessage.h"
#include "platform/ui/controls.h"
#include "platform/ui/propertysheet.h"

class ZelvaneDlg;

// The overrides of a start request; an empty text is no override.
struct StartConnectionParams {
    // By the start request's texts (START_TEXT_FIELDS).
    std::string texts[START_TEXT_COUNT];
    int authPreference = 0;  // 0: none given; 1 PAP, 2 CHAP, 3 PAP and CHAP

    // The first text the library would not send (START_TEXT_COUNT when it
    // would send them all), and why.
    size_t FindUnsendable(TextFault& fault) const;
    // Sends the start request; its transaction id, 0 when nothing went out.
    int32_t SendRequest() const;
};

inline constexpr const char* NO_DEVICE_DETECTED = "No Device Detected";
inline constexpr const char* RadioInterfaceNames[] = {"No Service", "CDMA2000 1x", "CDMA2000 HRPD",
                                                      "AMPS",       "GSM",         "UMTS"};
inline constexpr const char* RegistrationStateNames[] = {"Not Registered", "Registered", "Not Registered, searching",
                                                         "Registration Denied", "Registration unknown"};

class ConnectionPage : public platform::ui::CPropertyPage {
public:
    ConnectionPage();
    ~ConnectionPage() override;

    const platform::ui::MessageMap* GetMessageMap() const override;
    bool OnInitDialog() override;

    void SetOwner(ZelvaneDlg* owner) { m_owner = owner; }

    // Called by the main window.
    void FillDeviceList(const std::vector<std::string>& names);
    void OnDeviceEstablished();
    void OnDeviceLost();
    void AutoConnect();
    void SetConnecting();
    void SetConnected(uint32_t packetDataHandle);
    void SetDisconnected();
    void OnStatusConnectionInd(const CMsgStatusConnectionInd& record);
    void OnGetSignalStrengthRsp(const CGetSignalStrengthRsp& record);
    void OnEventReportInd(const CEventReportInd& record);
    void OnServingSystemRsp(const CServingSystemRsp& record);
    void OnServingSystemInd(const CServingSystemInd& record);
    uint32_t OnPowerBroadcast(uint32_t event);
    void SaveSettings();

    // Message handlers.
    bool OnSetCursor(platform::ui::CWnd* over, uint32_t hitTest, uint32_t message);
    void OnSelEndOkDevice();
    void OnBnClickedConnect();
    void OnBnClickedPrimaryDnsCheck();
    void OnBnClickedSecondaryDnsCheck();
    void OnBnClickedPrimaryNbnsCheck();
    void OnBnClickedSecondaryNbnsCheck();
    void OnBnClickedApnNameCheck();
    void OnBnClickedIpAddressCheck();
    void OnBnClickedAuthPrefCheck();
    void OnBnClickedUsernameCheck();
    void OnBnClickedPasswordCheck();

    StartConnectionParams GetStartConnectionParams();

    bool IsConnecting() const { return m_connecting; }
    bool IsEstablished() const { return m_established; }
    bool IsConnected() const { return m_connected; }
    const std::string& DeviceName() const { return m_deviceName; }
    uint32_t PacketDataHandle() const { return m_packetDataHandle; }
    int32_t StartTransactionId() const { return m_startTransactionId; }

private:
    platform::ui::CButton* Button(int id) const;
    platform::ui::CComboBox* Combo(int id) const;
    platform::ui::CStatic* Static(int id) const;
    platform::ui::CProgressCtrl* Progress() const;
    void Enable(int id, bool enable) const;
    void EnableOverrides(bool enable);
    void EnableField(size_t pair);
    void ShowSignal(int dBm, uint8_t radioIf);
    void ShowServingSystem(const ServingSystemFields& system);
    void SetDeviceIcon(int iconId);
    bool TellUnsendableField(const StartConnectionParams& params);

    ZelvaneDlg* m_owner = nullptr;
    bool m_connecting = false;
    std::string m_deviceName;
    bool m_established = false;
    bool m_connected = false;
    uint32_t m_packetDataHandle = 0;
    int32_t m_startTransactionId = 0;
    bool m_passwordUnread = false;  // the stored password could not be read at start
};
