/* SPDX-License-Identifier: MIT */
// QMI_DMS_GET_DEVICE_MODEL_ID: asks for the device's model id, answered as text.
#pragma once

#include "core/parsingandlogic/catalogue.h"

// The request holds no TLVs; Unpack always returns false.
class DMSGetDeviceModelIdReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_MODEL_ID_REQ";
    static constexpr MessageKey KEY = 0x02000022;

    DMSGetDeviceModelIdReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Read-only response: Build and Pack always return false.
class DMSGetDeviceModelIdRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_MODEL_ID_RSP";
    static constexpr MessageKey KEY = 0x02020022;

    ResultCodeTlvType ResultCodeTlv;
    // TLV type 0x01 holding one text value.
    struct DeviceModelTlvType : Tlv<0x01> {
        std::string DeviceModelId;
        // The tie of references lets the shared TLV code fill DeviceModelId in place.
        auto Fields() { return std::tie(DeviceModelId); }
        // Label 0 heads the TLV; label 1 goes with DeviceModelId, the first and only field.
        static constexpr const char* LABELS[] = {"  DeviceModelTlv", "    DeviceModelId "};
    } DeviceModelTlv;

    DMSGetDeviceModelIdRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
