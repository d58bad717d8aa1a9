/* SPDX-License-Identifier: MIT */
// QMI_DMS_GET_DEVICE_CAP: asks for the device capabilities: maximum channel
// rates, data-service and SIM capability codes, the supported radio interfaces.
#pragma once

#include <vector>

#include "core/parsingandlogic/catalogue.h"

// Request with no TLV fields. Unpack always returns false, so this class is only constructed,
// packed and printed.
class DMSGetDeviceCapReq : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_CAP_REQ";
    static constexpr MessageKey KEY = 0x02000020;

    DMSGetDeviceCapReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Response side: filled through GetTlvMap and printed. Build and Pack always return false, so it
// cannot be sent from here.
class DMSGetDeviceCapRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_DMS_GET_DEVICE_CAP_RSP";
    static constexpr MessageKey KEY = 0x02020020;

    ResultCodeTlvType ResultCodeTlv;
    // Ends in a counted list of radio interface codes.
    struct DeviceCapabilitiesTlvType : Tlv<0x01> {
        int32_t MaxTxChannelRate = 0;
        int32_t MaxRxChannelRate = 0;
        // 0xFF stays in place until a successful Read overwrites it.
        uint8_t DataServiceCapability = 0xFF;
        uint8_t SimCapability = 0xFF;
        // First holds the count read from the wire, then whatever ReadRadioIfs returns; it can
        // differ from RadioIfList.size(), which Print guards against.
        uint8_t RadioIfCount = 0;
        std::vector<uint8_t> RadioIfList;
        bool Read(tlv::Value& v);
        void Print(std::ostream& os, Message& m, EmptyString empty) const;
        // Index 0 names the TLV. Print uses 1 to 5 in field order and repeats index 5 once per
        // radio interface.
        static constexpr const char* LABELS[] = {"  DeviceCapabilitiesTlv", "    MaxTxChannelRate ",
                                                 "    MaxRxChannelRate ",   "    DataServiceCapability ",
                                                 "    SimCapability ",      "    RadioIf "};
    } DeviceCapabilitiesTlv;

    DMSGetDeviceCapRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
