/* SPDX-License-Identifier: MIT */
// The program's side of the library's callback: CmdApiEventProc copies each
// library record into a CMessage or CMsgDevice and hands the copy to the
// registered CCmdApi object, on the library's dispatcher thread. And the
// window's side of the library's answers to its calls: a call the library
// refuses is told (CallAccepted).
#pragma once

#include <atomic>
#include <memory>
#include <string>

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

// The answer of a call of the library's, named by its request ("VerifyPinReq",
// "EstablishDevice"). A call the library refused (false) sends nothing and no
// record will answer it: a message box says so, on the window thread, and the
// caller undoes what it began for the call (a wait cursor, a state).
bool CallAccepted(bool accepted, const std::string& request);
// The text of that box.
std::string CallRefusedText(const std::string& request);
