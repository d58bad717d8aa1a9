/* SPDX-License-Identifier: MIT */
/*
 * ZelvDll: the command interface of the modem library.
 *
 * Thirteen functions ask things of the modem; every answer arrives later, as a
 * CmdApiEvent passed to the callback registered with CmdApi_Register, on the
 * library's own dispatcher thread. A request function's result says only
 * whether the request was accepted (its arguments were valid and a callback is
 * registered), not whether it reached the modem.
 *
 * Text arguments are zero-terminated 8-bit strings of fewer than 255 bytes (a
 * character beyond ASCII counts as its UTF-8 bytes). A text that cannot travel
 * as one intact value of a request (white space inside it, a brace anywhere,
 * the word NULL, which the text form reads as an empty value) is refused, and
 * so is any text, the device name too, with a control character in it.
 *
 * Threads: any thread may call any function. CmdApi_Register and
 * CmdApi_Unregister called at once from several threads take effect one after
 * the other, and the last one decides whether the library is registered.
 *
 * Signals: every thread the library makes (the dispatcher, made when the
 * library is loaded, before main in a program linked with it; those that
 * CmdApi_Register, the device connection and the requests start, the device
 * world's included) blocks, while it runs the library's code, every signal
 * but those a thread raises by its own fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
 * SIGTRAP, SIGSYS, SIGABRT) and those the kernel sends to a thread whose write
 * failed (SIGPIPE, SIGXFSZ), which it blocks only around its own writes. A
 * signal sent to the process (SIGTERM, SIGHUP, SIGINT, SIGCHLD, a timer's,
 * ...) is therefore taken by a thread of the program's own, or by the
 * callback's: a program that blocks signals to take them with sigwait() or a
 * signalfd gets them all when its threads block them, the thread that calls
 * CmdApi_Register before it calls it (blocking them first thing in main does
 * it). A SIGPIPE or SIGXFSZ sent to the whole process (with kill()) may be
 * taken by a thread of the library, as its disposition says.
 * The callback runs under the signal mask that the thread calling
 * CmdApi_Register had at that call, as if that thread ran it (the mask is taken
 * there, set before each call of the callback, and the library's is put back
 * after it): what the callback starts (fork and exec, posix_spawn, system(),
 * popen()) starts with that mask, and a write of the callback into a pipe
 * without a reader raises SIGPIPE as it would in any thread of the program.
 * A function that makes a thread blocks more signals in the calling thread
 * (never fewer) only while it does, and gives that thread its own mask back.
 *
 * Ending the process (exit(), or returning from main) while other threads are
 * inside these functions is safe: each call already inside completes (a start
 * waiting for its request to be seen stops waiting and returns its id), and
 * every call made once the library's teardown has begun is refused at once
 * (false, or 0 for the start), writes no log line and does nothing else.
 * A callback that is running when the process ends (on another thread than
 * the one ending it) is waited for at most one second, together with what the
 * system runs on the dispatcher thread once it ends (the destructors of
 * thread_local objects or thread-specific data the callback left there);
 * after that the end goes on without it, and the dispatcher is left running
 * (detached) until the process is gone, with the callback's record and
 * everything it may still use of the library in place. So a callback, or such
 * a destructor, that waits for a lock held by the thread calling exit() does
 * not keep the process from ending, and one that takes long makes the end take
 * at most that second longer. A callback running then must not count on
 * returning, nor on what the program's own exit handlers and static
 * destructors tear down; the functions it calls refuse it (false, or 0).
 * Unloading the library (dlclose) frees everything it holds; no thread may then
 * be inside one of its functions or call one afterwards, since the code itself
 * goes away, and the unload waits for a callback that runs to return. Nor may
 * the callback unload it: dlclose from inside the callback is not allowed.
 *
 * After fork(), the child has only the thread that forked, not the library's:
 * in the child every function refuses at once (false, or 0 for the start) and
 * does nothing else, registered or not, whatever other threads were doing at
 * the fork. The child ends at once however it ends (exit(), returning from
 * main), or it may exec another program; a child that needs the library execs
 * a program that loads it anew. The parent goes on as before.
 *
 * A load that fails (the system cannot give the library the threads, events or
 * locks it needs) does not end the program that loads it: the library stays
 * loaded, every function refuses (false, or 0), and the reason goes to the
 * debugger output, at the load and at every CmdApi_Register.
 *
 * The devices are those of the process's device world. A program that chose
 * none (one that uses only this header and the library) gets the default one,
 * which in this build is the simulated modem and USB Ethernet adapter: the
 * library loads it when CmdApi_Register first starts it.
 *
 * What the library writes, and where (nothing else; no file but the one
 * ZELV_DEBUG_OUTPUT may name):
 * - Standard output: one line for each service file of the modem it opens,
 *   "Got service file <name>", at each device connection (the DMS service) and
 *   at the first request of another service on that connection (a start opens
 *   WDS; signal strength, the event report and the serving system open NAS).
 *   An open or a write that fails prints its failure there instead, e.g.
 *   "ERROR opening service <...>: ..." or "write error, error 31".
 * - Standard error, once each: a device world that cannot be had
 *   ("zelv: bad device world file (ZELV_DEVICE_WORLD): ...",
 *   "zelv: no device world: ..."; the library then lists no adapters; a
 *   default world that could not be loaded, for want of a free file
 *   descriptor say, is tried again at the next CmdApi_Register, and told
 *   again only for another reason), a ZELV_DEBUG_OUTPUT file that is refused
 *   or cannot be opened, and a debugger sink given up (its reader has gone,
 *   or a write failed: a full disk). A broken internal assertion is reported
 *   there too before the process aborts.
 * - The debugger output: the library's diagnostics, one line each (such as
 *   "ZelvDll.cpp(<line>) : INF: CmdApi: CmdApi_Register(<address>)" for each
 *   call, and the warnings of the messaging core). It goes nowhere unless the
 *   environment variable ZELV_DEBUG_OUTPUT names where: "stderr", or the path
 *   of a file, appended to (created readable by its owner only). A symbolic
 *   link in its place is not followed, and a file or FIFO of another user's,
 *   or one that group or others may write to, is refused: the lines then go
 *   nowhere. A device (a terminal, /dev/null) is taken as it is. The variable
 *   is read once, at the first line.
 * None of these writes raises SIGPIPE or SIGXFSZ (also when standard output
 * is line-buffered and the flush of a line fails), and the library changes no
 * signal disposition, nor the mask of any thread of the program, nor what is
 * pending: a SIGPIPE pending before a write, for the writing thread or for the
 * process, is pending after it as it was, and none is added. When the reader of
 * standard output, of standard error or of a ZELV_DEBUG_OUTPUT FIFO goes away,
 * the line is lost and the work goes on; a debugger sink whose reader has gone,
 * or whose write failed, is given up, which is said once on standard error.
 *
 * ZELV_DEVICE_WORLD, when set, names a world file that replaces the default
 * world: a text file of at most 1 MiB, one adapter per line, at most 64,
 *   kind | friendly name | description | hardware id [| options]
 * where kind is qmi-modem, usb-adapter or adapter ('#' starts a comment line);
 * names and descriptions are device names CmdApi_EstablishDevice takes (at
 * most 254 bytes, no control character), a hardware id has at most 254 bytes
 * (131 when it ends in a "&REV_nnnn" part). It is read once, when the
 * library first needs the devices; a file that cannot be read or parsed, or
 * whose modem cannot be given a thread, leaves the library without adapters
 * (said on standard error with the file's line).
 *
 * The values the modem sends are passed on as QMI defines them, not
 * translated; "QMI values" below lists their names.
 *
 * This header compiles as C (C89 and later) and as C++ (C++98 and later).
 */
#ifndef ZELV_LIBRARY_ZELVDLL_H
#define ZELV_LIBRARY_ZELVDLL_H

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

/* __extension__: in C89 (GCC and clang have <stdint.h> and <stdbool.h> there
 * too) bool is the compiler's extension _Bool, which the declarations may name
 * without a warning to the program. */
#if defined(__GNUC__)
#define ZELVDLL_API __extension__ __attribute__((visibility("default")))
#else
#define ZELVDLL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Categories of an event record. */
enum {
    CATEGORY_MESSAGE = 0, /* an answer or an indication of the modem */
    CATEGORY_DEVICE = 1   /* a device event */
};

/* Event codes of CATEGORY_MESSAGE. */
enum {
    MT_START_CONNECTION_RSP = 5,
    MT_ABORT_CONNECTION_RSP = 6,
    MT_STOP_CONNECTION_RSP = 7,
    MT_STATUS_CONNECTION_IND = 8,
    MT_GET_SIGNAL_STRENGTH_RSP = 9,
    MT_SET_EVENT_REPORT_RSP = 10,
    MT_EVENT_REPORT_IND = 11,
    MT_GET_PIN_STATUS_RSP = 12,
    MT_SET_PIN_PROTECTION_RSP = 13,
    MT_VERIFY_PIN_RSP = 14,
    MT_SERVING_SYSTEM_RSP = 15,
    MT_SERVING_SYSTEM_IND = 16
};

/* Event codes of CATEGORY_DEVICE. */
enum {
    DT_AVAILABLE = 0,    /* the list of attached network adapters changed */
    DT_CONNECT = 1,      /* the device connection was established */
    DT_CONNECT_FAIL = 2, /* connecting failed, or the connection failed */
    DT_DISCONNECT = 3,   /* the connection was closed on request */
    DT_DETACH = 4        /* the connected device was removed */
};

/* QMI values, as the records carry them (0xFF: the modem did not send it).
 *
 * ResultCode: 0 success, 1 failure (then ErrorCode says why).
 * ErrorCode, QMI's error numbers: 0 none, 1 malformed message, 2 no memory,
 *   3 internal, 4 aborted, 5 client ids exhausted, 6 unabortable transaction,
 *   7 invalid client id, 8 no thresholds, 9 invalid handle, 10 invalid
 *   profile, 11 invalid PIN id, 12 incorrect PIN, 13 no network found, 14 call
 *   failed, 15 out of call, 16 not provisioned, 17 missing argument,
 *   19 argument too long, 22 invalid transaction id, 23 device in use,
 *   24 network unsupported, 25 device unsupported, 26 no effect, 27 no free
 *   profile, 28 invalid PDP type, 29 invalid technology preference,
 *   30 invalid profile type, 31 invalid service type, 32 invalid register
 *   action, 33 invalid PS attach action, 34 authentication failed, 35 PIN
 *   blocked, 36 PIN permanently blocked, 37 SIM not initialized, 38 maximum
 *   QoS requests in use, 39 incorrect flow filter, 40 network QoS unaware,
 *   41 invalid QoS id, 42 QoS ids, 43 QoS unavailable, 44 flow suspended,
 *   45 invalid data format; other numbers have no name here.
 * ConnectionStatus (WDS packet service status): 1 disconnected, 2 connected,
 *   3 suspended, 4 authenticating.
 * RadioIf, RadioIfs[] (NAS radio interface): 0 no service, 1 CDMA2000 1x,
 *   2 CDMA2000 HRPD, 3 AMPS, 4 GSM, 5 UMTS.
 * RegistrationState (NAS): 0 not registered, 1 registered, 2 not registered,
 *   searching, 3 registration denied, 4 registration unknown.
 * CSAttachState, PSAttachState: 0 unknown, 1 attached, 2 detached.
 * RegisteredNetwork: 0 unknown, 1 3GPP2, 2 3GPP.
 * Pin1Status, Pin2Status (DMS UIM PIN status): 0 not initialized, 1 enabled,
 *   not verified, 2 enabled, verified, 3 disabled, 4 blocked, 5 permanently
 *   blocked, 6 unblocked, 7 changed.
 * Retries left: the number of tries before the PIN (verify) or the PUK
 *   (unblock) is blocked. */

/* Result and error codes are the response's QMI result and error, 0xFFFF each
 * when the response carried no result. State bytes are 0xFF when the modem did
 * not send them. */
typedef struct CmdApiResult {
    uint32_t ResultCode;
    uint32_t ErrorCode;
} CmdApiResult;

/* The fields of MT_SET_PIN_PROTECTION_RSP and MT_VERIFY_PIN_RSP. */
typedef struct CmdApiPinRsp {
    uint32_t ResultCode;
    uint32_t ErrorCode;
    uint8_t IsRetriesLeft; /* 1 when the retry counts were sent */
    uint8_t VerifyRetriesLeft;
    uint8_t UnblockRetriesLeft;
} CmdApiPinRsp;

/* The record handed to the callback. Every record is zero-filled before it is
 * filled in, so bytes that its event code does not use are zero. The record and
 * everything it points to are valid only during the callback. */
typedef struct CmdApiEvent {
    uint32_t category;
    uint32_t eventCode;
    union {
        struct { /* MT_START_CONNECTION_RSP */
            uint32_t PktDataHandle;
            uint32_t ResultCode;
            uint32_t ErrorCode;
        } StartConnectionRsp;
        /* MT_ABORT_CONNECTION_RSP, MT_STOP_CONNECTION_RSP, MT_SET_EVENT_REPORT_RSP */
        CmdApiResult AbortConnectionRsp;
        CmdApiResult StopConnectionRsp;
        CmdApiResult SetEventReportRsp;
        struct { /* MT_STATUS_CONNECTION_IND */
            uint32_t ConnectionStatus;
        } StatusConnectionInd;
        struct { /* MT_GET_SIGNAL_STRENGTH_RSP */
            uint32_t ResultCode;
            uint32_t ErrorCode;
            int8_t SignalStrength; /* dBm */
            uint8_t RadioIf;
        } GetSignalStrengthRsp;
        struct {                   /* MT_EVENT_REPORT_IND */
            int8_t SignalStrength; /* dBm */
            uint8_t RadioIf;
        } EventReportInd;
        struct { /* MT_GET_PIN_STATUS_RSP */
            uint32_t ResultCode;
            uint32_t ErrorCode;
            uint8_t IsPin1Status; /* 1 when the PIN1 status was sent */
            uint8_t IsPin2Status; /* 1 when the PIN2 status was sent */
            uint8_t Pin1Status;
            uint8_t Pin1VerifyRetriesLeft;
            uint8_t Pin1UnblockRetriesLeft;
            uint8_t Pin2Status;
            uint8_t Pin2VerifyRetriesLeft;
            uint8_t Pin2UnblockRetriesLeft;
        } GetPinStatusRsp;
        CmdApiPinRsp SetPinProtectionRsp; /* MT_SET_PIN_PROTECTION_RSP */
        CmdApiPinRsp VerifyPinRsp;        /* MT_VERIFY_PIN_RSP */
        struct {                          /* MT_SERVING_SYSTEM_RSP */
            uint32_t ResultCode;
            uint32_t ErrorCode;
            uint8_t RegistrationState;
            uint8_t CSAttachState;
            uint8_t PSAttachState;
            uint8_t RegisteredNetwork;
            uint8_t NumRadioIfs;
            uint8_t* RadioIfs; /* NumRadioIfs bytes; null when NumRadioIfs is 0 */
        } ServingSystemRsp;
        struct { /* MT_SERVING_SYSTEM_IND */
            uint8_t RegistrationState;
            uint8_t CSAttachState;
            uint8_t PSAttachState;
            uint8_t RegisteredNetwork;
            uint8_t NumRadioIfs;
            uint8_t* RadioIfs; /* NumRadioIfs bytes; null when NumRadioIfs is 0 */
        } ServingSystemInd;
        struct { /* CATEGORY_DEVICE */
            /* The attached network adapters' names (the names to pass to
             * CmdApi_EstablishDevice): each name followed by a zero byte, then
             * one more zero byte (a single zero byte for no adapters). */
            char* DeviceNames;
            /* Zero-terminated: a text for a person, of one or more lines, that
             * says what happened (DT_AVAILABLE: "Attached Network Adapters.";
             * DT_CONNECT: "Connection established with <name>."; for
             * DT_CONNECT_FAIL and DT_DETACH what failed or was removed, meant
             * to be shown as it is). */
            char* Text;
        } Device;
    } u;
} CmdApiEvent;

/* Called on the library's dispatcher thread only, one record at a time. */
typedef void (*CmdApiCallback)(const CmdApiEvent* event);

/* Stores the callback and starts the library's engine. False when a callback is
 * already stored or the argument is null. DT_AVAILABLE follows with the adapters
 * present (nothing when there are none), or with an empty list when the device
 * monitor stops before it could list them (the reason goes to the debugger
 * output). Every device record lists the adapters present at the time
 * (DT_DETACH: without the one removed).
 *
 * False also when the engine cannot start (a thread of it cannot be made):
 * nothing is left running, no callback comes, the library is unregistered as
 * before the call, and a later CmdApi_Register may try again. */
ZELVDLL_API bool CmdApi_Register(CmdApiCallback callback);

/* Clears the callback and stops the engine (closing the device connection).
 * Returns once no callback is running and none can start. Called from inside
 * the callback, it returns without waiting for that call (its own caller) to
 * end; no callback starts after it. Always true.
 *
 * What is still on its way when it returns (answers to requests made before
 * it, its own DT_DISCONNECT and DT_AVAILABLE, received messages not yet passed
 * on) is dropped. A CmdApi_Register that follows, at once or from inside the
 * callback, hears only what happens after it: the device events of its own
 * start and the answers to requests made after it. */
ZELVDLL_API bool CmdApi_Unregister(void);

/* Connects to the named adapter; the outcome arrives as DT_CONNECT or
 * DT_CONNECT_FAIL, for every accepted call: DT_CONNECT again when that adapter
 * is connected already. */
ZELVDLL_API bool CmdApi_EstablishDevice(const char* deviceName);

/* Closes the device connection; returns when it is closed. With a connection,
 * DT_DISCONNECT follows, then DT_AVAILABLE with the adapters present. Without
 * one (none was established, it has ended already, or this is a second call),
 * nothing follows; true all the same. */
ZELVDLL_API bool CmdApi_TerminateDevice(void);

/* Starts a packet-data call. Every text may be null (no preference); the
 * authentication preference is 0 to 3 (0: none given).
 *
 * Returns the request's transaction id (1 to 65535) whenever the request was
 * sent to the modem; pass it to CmdApi_AbortConnectionReq to end the start.
 * Its answer arrives as MT_START_CONNECTION_RSP. The call waits up to 2 seconds
 * until the library has seen the request go out, but returns the id also when
 * that wait runs out (a callback holding the dispatcher), and does not wait at
 * all when called from inside the callback.
 *
 * Returns 0 only when no request is on its way, and then at once: the call was
 * refused, no device connection is established, the request could not be built
 * from the texts, or writing it failed. No callback follows a 0.
 *
 * Starts run one at a time; no other function waits while a start waits.
 *
 * A start called from inside the callback returns at once, whatever starts
 * other threads are making (it does not wait for one that waits), and holds up
 * no event. */
ZELVDLL_API int32_t CmdApi_StartConnectionReq(const char* primaryDns, const char* secondaryDns, const char* primaryNbns,
                                              const char* secondaryNbns, const char* apnName, const char* ipv4Address,
                                              uint32_t authPreference, const char* userName, const char* password);

/* Aborts the start request with this transaction id (1 to 65535; 0 and larger
 * values name no request and are refused). Its answer arrives as
 * MT_ABORT_CONNECTION_RSP. */
ZELVDLL_API bool CmdApi_AbortConnectionReq(uint32_t transactionId);

/* Stops the call with the packet data handle of MT_START_CONNECTION_RSP. Its
 * answer arrives as MT_STOP_CONNECTION_RSP; MT_STATUS_CONNECTION_IND reports
 * the call's state (also when the network ends it). */
ZELVDLL_API bool CmdApi_StopConnectionReq(uint32_t packetDataHandle);

/* Asks for the signal strength. The answer arrives as
 * MT_GET_SIGNAL_STRENGTH_RSP: the strength in dBm and the radio interface it
 * was measured on. */
ZELVDLL_API bool CmdApi_GetSignalStrengthReq(void);

/* Switches the signal-strength report on or off with 1 to 5 thresholds (dBm);
 * the thresholds are required in either case. The answer arrives as
 * MT_SET_EVENT_REPORT_RSP; while the report is on, MT_EVENT_REPORT_IND follows
 * each time the strength crosses a threshold. */
ZELVDLL_API bool CmdApi_SetEventReportReq(bool reportSigStrength, uint32_t thresholdCount, const int8_t* thresholds);

/* Asks for the serving system: the registration state, the CS and PS attach
 * states, the registered network and the radio interfaces in use. The answer
 * arrives as MT_SERVING_SYSTEM_RSP; the modem sends MT_SERVING_SYSTEM_IND by
 * itself whenever they change. */
ZELVDLL_API bool CmdApi_GetServingSystemReq(void);

/* Asks for the SIM's PIN1 and PIN2 status and their retries left. The answer
 * arrives as MT_GET_PIN_STATUS_RSP. */
ZELVDLL_API bool CmdApi_GetPinStatusReq(void);

/* Switches the PIN protection of the SIM on (enable true) or off, given the
 * PIN. pinId 1 (PIN1) or 2 (PIN2); any other value is refused. A null or empty
 * pinValue sends the PIN "0". The answer arrives as
 * MT_SET_PIN_PROTECTION_RSP, with the retries left. */
ZELVDLL_API bool CmdApi_SetPinProtectionReq(int32_t pinId, bool enable, const char* pinValue);

/* Verifies the PIN (a SIM with PIN protection on asks for it before use).
 * pinId 1 (PIN1) or 2 (PIN2); any other value is refused. A null or empty
 * pinValue sends the PIN "0". The answer arrives as MT_VERIFY_PIN_RSP, with
 * the retries left (an incorrect PIN costs one; at none left the PIN is
 * blocked). */
ZELVDLL_API bool CmdApi_VerifyPinReq(int32_t pinId, const char* pinValue);

#ifdef __cplusplus
}
#endif

#endif
