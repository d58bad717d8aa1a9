// SPDX-License-Identifier: MIT
#include "desktop/ccmdapi.h"

#include "platform/ui/winapp.h"

std::atomic<CCmdApi*> g_cmdApi{nullptr};

CCmdApi::~CCmdApi() {
    CCmdApi* self = this;
    // Clears the receiver only while it is still this object, so destroying an object that a later
    // Register replaced leaves the newer receiver in place.
    g_cmdApi.compare_exchange_strong(self, nullptr);
}

void CCmdApi::OnMessage(std::unique_ptr<CMessage>) {}

bool CCmdApi::Register() {
    // Set before registering, so a record that arrives at once already finds its receiver; it
    // stays set even when the library refuses.
    g_cmdApi.store(this);
    return CmdApi_Register(&CmdApiEventProc);
}

extern "C" void CmdApiEventProc(const CmdApiEvent* record) {
    if (record == nullptr) return;
    std::unique_ptr<CMessage> copy;
    switch (record->category) {
        case CATEGORY_MESSAGE:
            copy = CMessage::FromRecord(*record);
            break;
        case CATEGORY_DEVICE:
            copy = CMsgDevice::FromRecord(*record);
            break;
        default:
            break;
    }
    // Records of other categories or with unknown codes are dropped; with no receiver, the copy is
    // freed here.
    if (!copy) return;
    if (CCmdApi* receiver = g_cmdApi.load()) receiver->OnMessage(std::move(copy));
}

std::string CallRefusedText(const std::string& request) { return "Error: " + request + " was refused by the library."; }

bool CallAccepted(bool accepted, const std::string& request) {
    if (!accepted) platform::ui::AppMessageBox(CallRefusedText(request), platform::ui::MB_OK);
    return accepted;
}
