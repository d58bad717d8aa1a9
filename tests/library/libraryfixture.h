/* SPDX-License-Identifier: MIT */
// The end-to-end fixture: a device world of one simulated QMI modem, one USB
// network adapter that is not a modem and one adapter that is not on USB; the
// library registered with the recording callback; every debugger line and every
// standard-output line of the test captured and, at the end, scanned for the
// SIM's PINs and PUKs and the password the tests use.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/ZelvDll.h"
#include "platform/debug/debugoutput.h"
#include "platform/fault/faultinjection.h"
#include "platform/sim/modem/qmimodem.h"
#include "platform/sim/world.h"
#include "tests/library/eventrecorder.h"

inline constexpr const char* MODEM = "Zelv QMI Modem";
inline constexpr const char* ETHERNET = "Zelv USB Ethernet";
inline constexpr const char* PIN1 = "7391";
inline constexpr const char* PIN2 = "8264";
inline constexpr const char* PUK1 = "40518826";
inline constexpr const char* PUK2 = "93175502";
inline constexpr const char* PASSWORD = "Pw9xQz";
inline constexpr const char* SECRETS[] = {PIN1, PIN2, PUK1, PUK2, PASSWORD};

// The source line of a logging statement of the library: the first line of
// ZelvDll.cpp holding text, at or after the first line holding after (if given).
int LogLine(const std::string& text, const std::string& after = "");
// A whole debugger line of the library: the prefix of the statement at that
// line, "INF: " and the text, with its line feed.
std::string Logged(int line, const std::string& text);
// Logged(LogLine(text, after), text).
std::string Logged(const std::string& text, const std::string& after = "");

// A field line ("label = value") written by the function named.
std::string Field(const std::string& function, const std::string& text);
// The "not processed" line of a message no handler takes.
std::string NotProcessed(const std::string& keyText);

// The library's debugger lines only (other lines, if any, are left out).
std::vector<std::string> LibraryLines(const platform::DebugCapture& capture);

// Polls a condition for a bounded time; false if it never held.
bool WaitUntil(const std::function<bool()>& condition);
// Waits (bounded) until the library has written this whole debugger line.
bool WaitForLine(const platform::DebugCapture& capture, const std::string& line);

class LibraryTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Lets a test change the modem before it is added.
    virtual void ConfigureModem(platform::sim::QmiModemConfig&) {}
    // Lets a test start without registering.
    virtual bool RegisterAtStart() const { return true; }

    platform::sim::QmiModem& Modem() { return *m_modem; }
    // Registers and waits for the adapter list.
    void Register();
    // Establishes the modem's connection and waits for DT_CONNECT.
    void Connect();
    // Starts a call and waits for its response; returns the packet data handle.
    uint32_t StartCall();
    // Sends raw bytes from the modem on one of its services.
    void SendRaw(uint8_t serviceType, std::vector<uint8_t> sdu) { m_modem->SendRaw(serviceType, std::move(sdu)); }

    EventRecorder& Events() { return EventRecorder::Instance(); }

    platform::DebugCapture m_capture;
    std::shared_ptr<platform::sim::QmiModem> m_modem;
    platform::sim::AdapterId m_modemId = 0;
};
