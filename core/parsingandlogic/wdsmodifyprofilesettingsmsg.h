/* SPDX-License-Identifier: MIT */
// QMI_WDS_MODIFY_PROFILE_SETTINGS: changes the parameters of a stored profile
// named by its type and index.
#pragma once

#include "core/parsingandlogic/wdsprofileparams.h"

// Holds the long-form identifier of the profile to change and the seventeen request-side parameter
// TLVs from ProfileParams.
class WDSModifyProfileSettingsReq : public Message, public wdsprofile::ProfileParams {
public:
    static constexpr const char* NAME = "QMI_WDS_MODIFY_PROFILE_SETTINGS_REQ";
    static constexpr MessageKey KEY = 0x01000028;

    // Type and index start at 0xFF until the ProfileType and ProfileIndex attributes fill them.
    wdsprofile::ProfileIdentifierTlvType ProfileIdentifierTlv;

    WDSModifyProfileSettingsReq();
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Result-only response: Build and Pack refuse, and GetTlvMap reads ResultCodeTlv alone.
class WDSModifyProfileSettingsRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_MODIFY_PROFILE_SETTINGS_RSP";
    static constexpr MessageKey KEY = 0x01020028;

    ResultCodeTlvType ResultCodeTlv;

    WDSModifyProfileSettingsRsp();
    // Raw result and error fields, with no check that the result TLV arrived.
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
