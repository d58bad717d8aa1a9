/* SPDX-License-Identifier: MIT */
// QMI_DMS_GET_DEVICE_MFR: asks for the device's manufacturer, answered as text.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// Carries no fields, and Unpack always returns false.
class DMSGetDeviceMfrReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_MFR_REQ";
    static constexpr MessageKey KEY = 0x02000021;

    DMSGetDeviceMfrReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Decoded only: Build and Pack always return false.
class DMSGetDeviceMfrRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_MFR_RSP";
    static constexpr MessageKey KEY = 0x02020021;

    ResultCodeTlvType ResultCodeTlv;
    // TLV type 0x01; the whole value is one text field.
    struct DeviceManufacturerTlvType : Tlv<0x01> {
        std::string DeviceManufacturer;
        // std::tie returns references, so generic code that walks Fields() reads into and prints
        // the member directly.
        auto Fields() { return std::tie(DeviceManufacturer); }
        // Index 0 names the TLV; index 1 labels DeviceManufacturer, matching its place in
        // Fields().
        static constexpr const char* LABELS[] = {"  DeviceManufacturerTlv", "    DeviceManufacturer "};
    } DeviceManufacturerTlv;

    DMSGetDeviceMfrRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
