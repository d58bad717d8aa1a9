// SPDX-License-Identifier: MIT
#include "core/parsingandlogic/wdsgetprofilelistmsg.h"

#include <algorithm>

using namespace catalogue;

using Req = WDSGetProfileListReq;
using Rsp = WDSGetProfileListRsp;

Req::WDSGetProfileListReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

bool Rsp::ProfileListTlvType::Read(tlv::Value& v) {
    // A value too short for the count byte fails the read.
    if (!v.Read(NumInstances)) return false;
    // The received count is replaced by ReadCountedList's return value, narrowed to u8; from here
    // on Read returns true whatever that value is.
    NumInstances = static_cast<uint8_t>(tlv::ReadCountedList(v, NumInstances, 3, ProfileList, [&](ProfileListEntry& e) {
        // Each entry is a type, an index and a u8 name length, then a name of that length; &&
        // stops at the first failed read.
        return v.Read(e.ProfileType, e.ProfileIndex, e.ProfileNameLen) && v.ReadString(e.ProfileName, e.ProfileNameLen);
    }));
    return true;
}

void Rsp::ProfileListTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    // Unary + prints each u8 as a number rather than as a character.
    os << LABELS[1] << +NumInstances << std::endl;
    // Bounds the loop by both counts: with NumInstances 4 and two entries stored, two are printed.
    const size_t shown = std::min<size_t>(NumInstances, ProfileList.size());
    for (size_t i = 0; i < shown; ++i) {
        const ProfileListEntry& e = ProfileList[i];
        os << LABELS[2] << +e.ProfileType << std::endl;
        os << LABELS[3] << +e.ProfileIndex << std::endl;
        os << LABELS[4] << +e.ProfileNameLen << std::endl;
        os << LABELS[5] << e.ProfileName << std::endl;
    }
}

Rsp::WDSGetProfileListRsp() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

std::vector<const ProfileListEntry*> Rsp::GetProfileList() const {
    std::vector<const ProfileListEntry*> list;
    // Pointers go to the elements of ProfileList itself, so anything that resizes that vector
    // invalidates them.
    list.reserve(ProfileListTlv.ProfileList.size());
    for (const ProfileListEntry& e : ProfileListTlv.ProfileList) list.push_back(&e);
    return list;
}

const TlvMap& Rsp::GetTlvMap() {
    // The result reader, then the custom Read of the profile list TLV.
    static const TlvMap map = MakeTlvMap({
        Reader<&Rsp::ResultCodeTlv>(),
        Reader<&Rsp::ProfileListTlv>(),
    });
    return map;
}

void Rsp::Print(std::ostream& os) {
    PrintTlvs(os, *this, "QMI_WDS_GET_PROFILE_LIST_RESP", EmptyString::Nothing, ResultCodeTlv, ProfileListTlv);
}

namespace {
MessageCreator<Req> s_reqByName(Req::NAME);
MessageCreator<Req> s_reqByKey(Req::KEY);
MessageCreator<Rsp> s_rspByName(Rsp::NAME);
MessageCreator<Rsp> s_rspByKey(Rsp::KEY);
}  // namespace
