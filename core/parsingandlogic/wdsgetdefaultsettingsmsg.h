/* SPDX-License-Identifier: MIT */
// QMI_WDS_GET_DEFAULT_SETTINGS: reads the default parameters of a profile type.
#pragma once

#include "core/parsingandlogic/wdsprofileparams.h"

// Asks for defaults by profile type only, so it holds the short-form TLV 0x01.
class WDSGetDefaultSettingsReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_DEFAULT_SETTINGS_REQ";
    static constexpr MessageKey KEY = 0x0100002C;

    // Starts at 0xFF; the ProfileType attribute sets it.
    wdsprofile::ProfileTypeTlvType ProfileTypeTlv;

    WDSGetDefaultSettingsReq();
    virtual uint8_t GetProfileType() const { return ProfileTypeTlv.ProfileType; }
    bool Build(std::string_view attributes) override;
    const AttributeMap& GetAttributeMap() override;
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// The sixteen settings TLVs, all but the password, come from ProfileSettings and start at the
// not-received values.
class WDSGetDefaultSettingsRsp : public Message, public wdsprofile::ProfileSettings {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_DEFAULT_SETTINGS_RSP";
    static constexpr MessageKey KEY = 0x0102002C;

    // Not part of the settings base; MakeSettingsTlvMap reads it through C::ResultCodeTlv, so
    // every settings response must declare this member.
    ResultCodeTlvType ResultCodeTlv;

    WDSGetDefaultSettingsRsp();
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
