/* SPDX-License-Identifier: MIT */
/* The public header compiled as C: the record's layout as a C compiler sees it,
 * and the exports bound from C. Also compiled alone in every language mode, C89
 * to C17 and as C++98 to C++20 (tests/library/library.cmake). */
#include <stddef.h>

#include "library/ZelvDll.h"

/* Offsets of the record's fields in C, one per entry, for the C++ side to compare. */
size_t ZelvDllHeaderOffsetsC(size_t* out, size_t capacity);

#define OFFSETS_OF(X)                                                  \
    X(sizeof(CmdApiEvent))                                             \
    X(offsetof(CmdApiEvent, eventCode))                                \
    X(offsetof(CmdApiEvent, u))                                        \
    X(offsetof(CmdApiEvent, u.StartConnectionRsp.ErrorCode))           \
    X(offsetof(CmdApiEvent, u.GetSignalStrengthRsp.SignalStrength))    \
    X(offsetof(CmdApiEvent, u.GetSignalStrengthRsp.RadioIf))           \
    X(offsetof(CmdApiEvent, u.EventReportInd.RadioIf))                 \
    X(offsetof(CmdApiEvent, u.GetPinStatusRsp.Pin2UnblockRetriesLeft)) \
    X(offsetof(CmdApiEvent, u.VerifyPinRsp.UnblockRetriesLeft))        \
    X(offsetof(CmdApiEvent, u.ServingSystemRsp.NumRadioIfs))           \
    X(offsetof(CmdApiEvent, u.ServingSystemRsp.RadioIfs))              \
    X(offsetof(CmdApiEvent, u.ServingSystemInd.NumRadioIfs))           \
    X(offsetof(CmdApiEvent, u.ServingSystemInd.RadioIfs))              \
    X(offsetof(CmdApiEvent, u.Device.DeviceNames))                     \
    X(offsetof(CmdApiEvent, u.Device.Text))

size_t ZelvDllHeaderOffsetsC(size_t* out, size_t capacity) {
    size_t n = 0;
#define STORE(value)                  \
    if (n < capacity) out[n] = value; \
    ++n;
    OFFSETS_OF(STORE)
#undef STORE
    return n;
}

/* Every export, bound by name from C. (__extension__: the pointer types name
 * bool, which C89 has only as the compiler's extension; the header's own
 * declarations need no such help from the program.) */
__extension__ typedef struct ZelvDllExports {
    bool (*reg)(CmdApiCallback);
    bool (*unreg)(void);
    bool (*establish)(const char*);
    bool (*terminate)(void);
    int32_t (*start)(const char*, const char*, const char*, const char*, const char*, const char*, uint32_t,
                     const char*, const char*);
    bool (*abortReq)(uint32_t);
    bool (*stop)(uint32_t);
    bool (*signal)(void);
    bool (*eventReport)(bool, uint32_t, const int8_t*);
    bool (*serving)(void);
    bool (*pinStatus)(void);
    bool (*setProtection)(int32_t, bool, const char*);
    bool (*verify)(int32_t, const char*);
} ZelvDllExports;

int ZelvDllExportsBoundC(void);

int ZelvDllExportsBoundC(void) {
    const ZelvDllExports e = {
        CmdApi_Register,           CmdApi_Unregister,          CmdApi_EstablishDevice,   CmdApi_TerminateDevice,
        CmdApi_StartConnectionReq, CmdApi_AbortConnectionReq,  CmdApi_StopConnectionReq, CmdApi_GetSignalStrengthReq,
        CmdApi_SetEventReportReq,  CmdApi_GetServingSystemReq, CmdApi_GetPinStatusReq,   CmdApi_SetPinProtectionReq,
        CmdApi_VerifyPinReq};
    return e.reg != NULL && e.unreg != NULL && e.establish != NULL && e.terminate != NULL && e.start != NULL &&
           e.abortReq != NULL && e.stop != NULL && e.signal != NULL && e.eventReport != NULL && e.serving != NULL &&
           e.pinStatus != NULL && e.setProtection != NULL && e.verify != NULL;
}
