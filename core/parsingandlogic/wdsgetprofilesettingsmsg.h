/* SPDX-License-Identifier: MIT */
// QMI_WDS_GET_PROFILE_SETTINGS: reads back the parameters of the stored profile
// named by its type and index.
#pragma once

#include "core/parsingandlogic/wdsprofileparams.h"

class WDSGetProfileSettingsReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_PROFILE_SETTINGS_REQ";
    static constexpr MessageKey KEY = 0x0100002B;

    wdsprofile::ProfileIdentifierTlvType ProfileIdentifierTlv;

    WDSGetProfileSettingsReq();
    virtual uint8_t GetProfileType() const { return ProfileIdentifierTlv.ProfileType; }
    virtual uint8_t GetProfileIndex() const { return ProfileIdentifierTlv.ProfileIndex; }
    // "ProfileIndex" is demanded right after "ProfileType" by the build's
    // expectation alone; given again later it is refused as a repetition.
    virtual bool SetProfileIndex(std::string_view value);
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

class WDSGetProfileSettingsRsp : public Message, public wdsprofile::ProfileSettings {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_PROFILE_SETTINGS_RSP";
    static constexpr MessageKey KEY = 0x0102002B;

    ResultCodeTlvType ResultCodeTlv;

    WDSGetProfileSettingsRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
