/* SPDX-License-Identifier: MIT */
// QMI_DMS_GET_DEVICE_REV_ID: asks for the device's revision id, answered as text.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// The request has no fields, and Unpack always returns false.
class DMSGetDeviceRevIdReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_REV_ID_REQ";
    static constexpr MessageKey KEY = 0x02000023;

    DMSGetDeviceRevIdReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Only decoded and printed; Build and Pack always return false.
class DMSGetDeviceRevIdRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_REV_ID_RSP";
    static constexpr MessageKey KEY = 0x02020023;

    ResultCodeTlvType ResultCodeTlv;
    // TLV type 0x01 with a single text field.
    struct DeviceRevisionTlvType : Tlv<0x01> {
        std::string DeviceRevId;
        // Returning references means generic code reads straight into DeviceRevId.
        auto Fields() { return std::tie(DeviceRevId); }
        // Index 0 names the TLV; index 1 labels DeviceRevId.
        static constexpr const char* LABELS[] = {"  DeviceRevisionTlv", "    DeviceRevId "};
    } DeviceRevisionTlv;

    DMSGetDeviceRevIdRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
