/* SPDX-License-Identifier: MIT */
// QMI_WDS_CREATE_PROFILE: stores a new profile of a profile type with any of the
// profile parameters; the response names the profile made.
#pragma once

#include "core/parsingandlogic/wdsprofileparams.h"

// The seventeen parameter TLVs come from ProfileParams with their request start values; only
// ProfileTypeTlv is declared here.
class WDSCreateProfileReq : public Message, public wdsprofile::ProfileParams {
public:
    static constexpr const char* NAME = "QMI_WDS_CREATE_PROFILE_REQ";
    static constexpr MessageKey KEY = 0x01000027;

    // Short form of TLV 0x01, holding the type only; it stays at 0xFF until the ProfileType
    // attribute sets it.
    wdsprofile::ProfileTypeTlvType ProfileTypeTlv;

    WDSCreateProfileReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Build and Pack refuse; the result and the new profile's identifier arrive through GetTlvMap.
class WDSCreateProfileRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_CREATE_PROFILE_RSP";
    static constexpr MessageKey KEY = 0x01020027;

    ResultCodeTlvType ResultCodeTlv;
    wdsprofile::ProfileIdentifierTlvType ProfileIdentifierTlv;

    WDSCreateProfileRsp();
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    // Type and index both read 0xFF when the response lacked the identifier TLV, since that is
    // where ProfileIdentifierTlvType starts them.
    virtual uint8_t GetProfileType() const { return ProfileIdentifierTlv.ProfileType; }
    virtual uint8_t GetProfileIndex() const { return ProfileIdentifierTlv.ProfileIndex; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
