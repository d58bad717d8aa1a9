/* SPDX-License-Identifier: MIT */
// QMI_WDS_DELETE_PROFILE: deletes the stored profile named by its type and index.
#pragma once

#include "core/parsingandlogic/wdsprofileparams.h"

// No profile parameters: the request carries only the long-form identifier, type and index.
class WDSDeleteProfileReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_DELETE_PROFILE_REQ";
    static constexpr MessageKey KEY = 0x01000029;

    // Both fields start at 0xFF and keep that value until attributes set them.
    wdsprofile::ProfileIdentifierTlvType ProfileIdentifierTlv;

    WDSDeleteProfileReq();
    // The getters return what the request holds, so after a build they echo the parsed type and
    // index.
    virtual uint8_t GetProfileType() const { return ProfileIdentifierTlv.ProfileType; }
    virtual uint8_t GetProfileIndex() const { return ProfileIdentifierTlv.ProfileIndex; }
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// Response to the delete: only a result code, read through GetTlvMap; Build and Pack refuse.
class WDSDeleteProfileRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_DELETE_PROFILE_RSP";
    static constexpr MessageKey KEY = 0x01020029;

    ResultCodeTlvType ResultCodeTlv;

    WDSDeleteProfileRsp();
    // Raw result and error fields of ResultCodeTlv.
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
