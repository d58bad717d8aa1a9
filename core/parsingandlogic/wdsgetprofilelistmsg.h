/* SPDX-License-Identifier: MIT */
// QMI_WDS_GET_PROFILE_LIST: lists the stored profiles with their names.
#pragma once

#include <vector>

#include "core/parsingandlogic/catalogue.h"

class WDSGetProfileListReq : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_PROFILE_LIST_REQ";
    static constexpr MessageKey KEY = 0x0100002A;

    WDSGetProfileListReq();
    bool Pack() override;
    bool Unpack(MsgBuf&) override { return false; }
    void Print(std::ostream& os) override;
};

// One stored profile as the list names it.
struct ProfileListEntry {
    uint8_t ProfileType = 0;
    uint8_t ProfileIndex = 0;
    uint8_t ProfileNameLen = 0;
    std::string ProfileName;
};

class WDSGetProfileListRsp : public Message {
public:
    static constexpr const char* NAME = "QMI_WDS_GET_PROFILE_LIST_RSP";
    static constexpr MessageKey KEY = 0x0102002A;

    ResultCodeTlvType ResultCodeTlv;
    // A u8 count, then that many entries, up to the first cut short.
    struct ProfileListTlvType : Tlv<0x01> {
        uint8_t NumInstances = 0;
        std::vector<ProfileListEntry> ProfileList;
        bool Read(tlv::Value& v);
        void Print(std::ostream& os, Message& m, EmptyString empty) const;
        static constexpr const char* LABELS[] = {"  ProfileListTlv",  "    NumInstances ",   "    ProfileType ",
                                                 "    ProfileIndex ", "    ProfileNameLen ", "    ProfileName "};
    } ProfileListTlv;

    WDSGetProfileListRsp();
    virtual uint16_t GetResultCode() const { return ResultCodeTlv.ResultCode; }
    virtual uint16_t GetErrorCode() const { return ResultCodeTlv.ErrorCode; }
    virtual bool IsProfileList() const { return ProfileListTlv.IsPresent(); }
    virtual uint8_t GetNumInstances() const { return ProfileListTlv.NumInstances; }
    // The entries stay with the response and live as long as it.
    virtual std::vector<const ProfileListEntry*> GetProfileList() const;
    bool Build(std::string_view) override { return false; }
    bool Pack() override { return false; }
    const TlvMap& GetTlvMap() override;
    void Print(std::ostream& os) override;
};
