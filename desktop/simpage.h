/* SPDX-License-Identifier: MIT */
// The "SIM" page: PIN1 and PIN2 with their attempts left, and the actions
// "Set Pin Protection" and "Verify Pin".
#pragma once

#include <cstdint>
#include <string>

#include "desktop/cmessage.h"
#include "platform/ui/propertysheet.h"

class ZelvaneDlg;

inline constexpr const char* PinStatusNames[] = {
    "Pin Not Initialized", "Pin Enabled, Not Verified", "Pin Enabled, Verified", "Pin Disabled",
    "Pin Blocked",         "Pin Permanently Blocked",   "Pin Unblocked",         "Pin Changed"};

class SimPage : public platform::ui::CPropertyPage {
public:
    SimPage();
    ~SimPage() override;

    const platform::ui::MessageMap* GetMessageMap() const override;
    bool OnInitDialog() override;

    void SetOwner(ZelvaneDlg* owner) { m_owner = owner; }

    // Called by the main window.
    void OnDeviceEstablished();
    void OnDeviceLost();
    void OnGetPinStatusRsp(const CGetPinStatusRsp& record);
    void ShowPin1Status(uint8_t state, uint8_t verifyRetriesLeft, uint8_t unblockRetriesLeft);
    void ShowPin2Status(uint8_t state, uint8_t verifyRetriesLeft, uint8_t unblockRetriesLeft);

    // Message handlers.
    void OnSelEndOkAction();
    void OnBnClickedSubmit();

    struct SetPinProtectionParams {
        int32_t pinId;
        bool enable;
        std::string pinValue;
    };
    struct VerifyPinParams {
        int32_t pinId;
        std::string pinValue;
    };
    SetPinProtectionParams GetSetPinProtectionParams() const;
    VerifyPinParams GetVerifyPinParams() const;

    // How long Submit waits before it asks for the PIN status again.
    static constexpr int STATUS_DELAY_MS = 1000;

private:
    void EnableControls(bool enable);
    void ShowPinStatus(int statusId, int verifyId, int unblockId, uint8_t state, uint8_t verify, uint8_t unblock);

    ZelvaneDlg* m_owner = nullptr;
};
