#include "core/parsingandlogic/wdsgetprofilelistmsg.h"

#include <algorithm>

using namespace catalogue;

using Req = WDSGetProfileListReq;
using Rsp = WDSGetProfileListRsp;

Req::WDSGetProfileListReq() : Message(KeyServiceType(KEY), KeyMessageId(KEY), KeyControlFlags(KEY)) {}

bool Req::Pack() { return PackTlvs(*this); }

void Req::Print(std::ostream& os) { PrintTlvs(os, *this, NAME, EmptyString::Null); }

void Rsp::ProfileListTlvType::Read(MsgBuf& b) {
    NumInstances = b.ReadByte();
    tlv::ReadCountedList(b, NumInstances, 3, ProfileList, [&](ProfileListEntry& entry) {
        if (!b.Read(entry.ProfileType) || !b.Read(entry.ProfileIndex) || !b.Read(entry.ProfileNameLen)) return false;
        entry.ProfileName.assign(entry.ProfileNameLen, '\0');
        return b.CopyRead(entry.ProfileName.data(), entry.ProfileNameLen);
    });
}

void Rsp::ProfileListTlvType::Print(std::ostream& os, Message&, EmptyString) const {
    os << LABELS[1] << +NumInstances << std::endl;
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
    list.reserve(ProfileListTlv.ProfileList.size());
    for (const ProfileListEntry& e : ProfileListTlv.ProfileList) list.push_back(&e);
    return list;
}

const TlvMap& Rsp::GetTlvMap() {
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
