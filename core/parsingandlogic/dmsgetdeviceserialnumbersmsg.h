/* SPDX-License-Identifier: MIT */
// QMI_DMS_GET_DEVICE_SERIAL_NUMBERS: asks for the device's serial numbers (ESN,
// IMEI, MEID), each an optional text.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// No fields; Unpack always returns false.
class DMSGetDeviceSerialNumbersReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_REQ";
    static constexpr MessageKey KEY = 0x02000025;

    DMSGetDeviceSerialNumbersReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Build and Pack always return false, so this type is only filled from received data and printed.
class DMSGetDeviceSerialNumbersRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_SERIAL_NUMBERS_RSP";
    static constexpr MessageKey KEY = 0x02020025;

    ResultCodeTlvType ResultCodeTlv;
    // Types 0x10, 0x11 and 0x12 separate the three texts. Any of them may be missing, so check
    // IsPresent before trusting the string.
    struct EsnTlvType : Tlv<0x10> {
        std::string Esn;
        auto Fields() { return std::tie(Esn); }
        static constexpr const char* LABELS[] = {"  EsnTlv", "    Esn "};
    } EsnTlv;
    struct ImeiTlvType : Tlv<0x11> {
        std::string Imei;
        auto Fields() { return std::tie(Imei); }
        static constexpr const char* LABELS[] = {"  ImeiTlv", "    Imei "};
    } ImeiTlv;
    struct MeidTlvType : Tlv<0x12> {
        std::string Meid;
        auto Fields() { return std::tie(Meid); }
        static constexpr const char* LABELS[] = {"  MeidTlv", "    Meid "};
    } MeidTlv;

    DMSGetDeviceSerialNumbersRsp();
    // Both codes are read directly from ResultCodeTlv, with no check that it was present.
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Presence is the only way to tell a missing ESN from an empty one, because GetEsn returns the
    // member either way.
    virtual bool IsEsn() const { return EsnTlv.IsPresent(); }
    // The reference stays valid only while this response object lives; a fresh object yields an
    // empty string.
    virtual const std::string& GetEsn() const { return EsnTlv.Esn; }
    // Same pairing as for the ESN: test IsImei before reading GetImei.
    virtual bool IsImei() const { return ImeiTlv.IsPresent(); }
    virtual const std::string& GetImei() const { return ImeiTlv.Imei; }
    // IsMeid reports whether type 0x12 was filled; GetMeid returns the stored text regardless.
    virtual bool IsMeid() const { return MeidTlv.IsPresent(); }
    virtual const std::string& GetMeid() const { return MeidTlv.Meid; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
