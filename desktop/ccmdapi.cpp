// SPDX-License-Identifier: MIT
#include "desktop/ccmdapi.h"

std::atomic<CCmdApi*> g_cmdApi{nullptr};

CCmdApi::~CCmdApi() {
    CCmdApi* self = this;
    g_cmdApi.compare_exchange_strong(self, nullptr);
}

void CCmdApi::OnMessage(std::unique_ptr<CMessage>) {}

bool CCmdApi::Register() {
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
    if (!copy) return;
    if (CCmdApi* receiver = g_cmdApi.load()) receiver->OnMessage(std::move(copy));
}
