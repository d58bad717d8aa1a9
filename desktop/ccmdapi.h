/* SPDX-License-Identifier: MIT */
// The program's side of the library's callback: CmdApiEventProc copies each
// library record into a CMessage or CMsgDevice and hands the copy to the
// registered CCmdApi object, on the library's dispatcher thread.
#pragma once

#include <atomic>
#include <memory>

#include "desktop/cmessage.h"
#include "library/ZelvDll.h"

class CCmdApi {
public:
    CCmdApi() = default;
    virtual ~CCmdApi();
    CCmdApi(const CCmdApi&) = delete;
    CCmdApi& operator=(const CCmdApi&) = delete;

    // Receives each copied record on the library's thread; does nothing here
    // (the record is dropped).
    virtual void OnMessage(std::unique_ptr<CMessage> record);

protected:
    // Makes this object the receiver of the records and registers the callback
    // with the library. False when the library refuses the registration.
    bool Register();
};

// The object that receives the records; null when none.
extern std::atomic<CCmdApi*> g_cmdApi;

// The program's CmdApiCallback.
extern "C" void CmdApiEventProc(const CmdApiEvent* record);
