/* SPDX-License-Identifier: MIT */
// The WDS profile TLVs, written once for every profile message: the profile
// identifier TLV 0x01 in its short form (type alone) and its long form (type
// and index), and the seventeen profile parameter TLVs 0x10 to 0x22 that the
// create and modify requests carry and the settings responses read back.
//
// A message class holds the parameters by deriving from ProfileParams (the
// requests) or ProfileSettings (the responses, which never carry the password)
// next to Message; the helpers below fill its attribute or TLV map, pack and
// print the members in their fixed order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/parsingandlogic/attributechain.h"
#include "core/parsingandlogic/catalogue.h"

namespace wdsprofile {

// Requests start their fields at 0; responses at the values that tell a field
// not received (all bits set, empty IPv6 arrays).
enum class Side { Request, Response };

template <Side S>
inline constexpr uint8_t U8_START = S == Side::Request ? 0 : 0xFF;
template <Side S>
inline constexpr uint32_t U32_START = S == Side::Request ? 0 : 0xFFFFFFFF;
template <Side S>
Ipv6 Ipv6Start() {
    return S == Side::Request ? Ipv6{} : Ipv6{std::vector<uint16_t>()};
}

// A received IPv6 value: one group per whole pair of value bytes, in wire
// order, each little-endian; an odd last byte is consumed and dropped.
bool ReadIpv6Groups(tlv::Value& v, Ipv6& address);

inline constexpr const char* PROFILE_TYPE = "ProfileType";
inline constexpr const char* PROFILE_INDEX = "ProfileIndex";

// The Build of every profile request: "ProfileType" comes first.
inline bool Build(Message& m, std::string_view attributes) {
    return CatalogueAccess::BuildWithPreset(m, PROFILE_TYPE, attributes);
}

// TLV 0x01, short form.
struct ProfileTypeTlvType : Tlv<0x01> {
    uint8_t ProfileType = 0xFF;
    auto Fields() { return std::tie(ProfileType); }
    static constexpr const char* LABELS[] = {"  ProfileTypeTlv", "    ProfileType "};
};

// TLV 0x01, long form.
struct ProfileIdentifierTlvType : Tlv<0x01> {
    uint8_t ProfileType = 0xFF;
    uint8_t ProfileIndex = 0xFF;
    auto Fields() { return std::tie(ProfileType, ProfileIndex); }
    static constexpr const char* LABELS[] = {"  ProfileIdentifierTlv", "    ProfileType ", "    ProfileIndex "};
};

template <Side S>
struct ProfileNameTlvType : Tlv<0x10> {
    std::string ProfileName;
    auto Fields() { return std::tie(ProfileName); }
    static constexpr const char* LABELS[] = {"  ProfileNameTlv", "    ProfileName "};
};
template <Side S>
struct PdpTypeTlvType : Tlv<0x11> {
    uint8_t PdpType = U8_START<S>;
    auto Fields() { return std::tie(PdpType); }
    static constexpr const char* LABELS[] = {"  PdpTypeTlv", "    PdpType "};
};
template <Side S>
struct ApnNameTlvType : Tlv<0x14> {
    std::string ApnName;
    auto Fields() { return std::tie(ApnName); }
    static constexpr const char* LABELS[] = {"  ApnNameTlv", "    ApnName "};
};
struct PrimaryDnsIpv4AddrPrefTlvType : Tlv<0x15> {
    Ipv4 PrimaryDnsIpv4AddrPref;
    auto Fields() { return std::tie(PrimaryDnsIpv4AddrPref); }
    static constexpr const char* LABELS[] = {"  PrimaryDnsIpv4AddrPrefTlv", "    PrimaryDnsIpv4AddrPref "};
};
struct SecondaryDnsIpv4AddrPrefTlvType : Tlv<0x16> {
    Ipv4 SecondaryDnsIpv4AddrPref;
    auto Fields() { return std::tie(SecondaryDnsIpv4AddrPref); }
    static constexpr const char* LABELS[] = {"  SecondaryDnsIpv4AddrPrefTlv", "    SecondaryDnsIpv4AddrPref "};
};

// The UMTS QoS record (33 bytes). Names gives the TLV type, the attributes
// that fill the fields in record order and the print labels.
template <class Names, Side S>
struct UmtsQosTlv : Tlv<Names::TYPE> {
    uint8_t TrafficClass = U8_START<S>;
    uint32_t MaxUplinkBitrate = U32_START<S>;
    uint32_t MaxDownlinkBitrate = U32_START<S>;
    uint32_t GtdUplinkBitrate = U32_START<S>;
    uint32_t GtdDownlinkBitrate = U32_START<S>;
    uint8_t QosDeliveryOrder = U8_START<S>;
    uint32_t MaxSduSize = U32_START<S>;
    uint8_t SduErrorRatio = U8_START<S>;
    uint8_t ResidualBerRatio = U8_START<S>;
    uint8_t DeliveryErroneousSdu = U8_START<S>;
    uint32_t TransferDelay = U32_START<S>;
    uint32_t TrafficHandlingPriority = U32_START<S>;
    auto Fields() {
        return std::tie(TrafficClass, MaxUplinkBitrate, MaxDownlinkBitrate, GtdUplinkBitrate, GtdDownlinkBitrate,
                        QosDeliveryOrder, MaxSduSize, SduErrorRatio, ResidualBerRatio, DeliveryErroneousSdu,
                        TransferDelay, TrafficHandlingPriority);
    }
    static constexpr const auto& ATTRIBUTES = Names::ATTRIBUTES;
    static constexpr const auto& LABELS = Names::LABELS;
};

struct UmtsRequestedQosNames {
    static constexpr uint8_t TYPE = 0x17;
    static constexpr const char* ATTRIBUTES[] = {
        "ReqTrafficClass",       "ReqMaxUplinkBitrate",     "ReqMaxDownlinkBitrate", "ReqGtdUplinkBitrate",
        "ReqGtdDownlinkBitrate", "ReqQosDeliveryOrder",     "ReqMaxSduSize",         "ReqSduErrorRatio",
        "ReqResidualBerRatio",   "ReqDeliveryErroneousSdu", "ReqTransferDelay",      "ReqTrafficHandlingPriority"};
    static constexpr const char* LABELS[] = {
        "  UmtsRequestedQosTlv",          "    ReqTrafficClass ",         "    ReqMaxUplinkBitrate ",
        "    ReqMaxDownlinkBitrate ",     "    ReqGtdUplinkBitrate ",     "    ReqGtdDownlinkBitrate ",
        "    ReqQosDeliveryOrder ",       "    ReqMaxSduSize ",           "    ReqSduErrorRatio ",
        "    ReqResidualBerRatio ",       "    ReqDeliveryErroneousSdu ", "    ReqTransferDelay ",
        "    ReqTrafficHandlingPriority "};
};
struct UmtsMinimumQosNames {
    static constexpr uint8_t TYPE = 0x18;
    static constexpr const char* ATTRIBUTES[] = {
        "MinTrafficClass",       "MinMaxUplinkBitrate",     "MinMaxDownlinkBitrate", "MinGtdUplinkBitrate",
        "MinGtdDownlinkBitrate", "MinQosDeliveryOrder",     "MinMaxSduSize",         "MinSduErrorRatio",
        "MinResidualBerRatio",   "MinDeliveryErroneousSdu", "MinTransferDelay",      "MinTrafficHandlingPriority"};
    static constexpr const char* LABELS[] = {"  UmtsMinimumQosTlv",
                                             "    MinTrafficClass ",
                                             "    MinMaxUplinkBitrate ",
                                             "    MinMaxDownlinkBitrate ",
                                             "    MinGtdUplinkBitrate ",
                                             "    MinGtdDownlinkBitrate ",
                                             "    MinQosDeliveryOrder ",
                                             "    MinMaxSduSize ",
                                             "    MinSduErrorRatio ",
                                             "    MinResidualBerRatio ",
                                             "    MinDeliveryErroneousSdu ",
                                             "    MinTransferDelay ",
                                             "    MinTrafficHandlingPriority "};
};
template <Side S>
using UmtsRequestedQosTlvType = UmtsQosTlv<UmtsRequestedQosNames, S>;
template <Side S>
using UmtsMinimumQosTlvType = UmtsQosTlv<UmtsMinimumQosNames, S>;

// The GPRS QoS record: five u32 (20 bytes).
template <class Names, Side S>
struct GprsQosTlv : Tlv<Names::TYPE> {
    uint32_t PrecedenceClass = U32_START<S>;
    uint32_t DelayClass = U32_START<S>;
    uint32_t ReliabilityClass = U32_START<S>;
    uint32_t PeakThroughputClass = U32_START<S>;
    uint32_t MeanThroughputClass = U32_START<S>;
    auto Fields() {
        return std::tie(PrecedenceClass, DelayClass, ReliabilityClass, PeakThroughputClass, MeanThroughputClass);
    }
    static constexpr const auto& ATTRIBUTES = Names::ATTRIBUTES;
    static constexpr const auto& LABELS = Names::LABELS;
};

struct GprsRequestedQosNames {
    static constexpr uint8_t TYPE = 0x19;
    static constexpr const char* ATTRIBUTES[] = {"ReqPrecedenceClass", "ReqDelayClass", "ReqReliabilityClass",
                                                 "ReqPeakThroughputClass", "ReqMeanThroughputClass"};
    static constexpr const char* LABELS[] = {"  GprsRequestedQosTlv",       "    ReqPrecedenceClass ",
                                             "    ReqDelayClass ",          "    ReqReliabilityClass ",
                                             "    ReqPeakThroughputClass ", "    ReqMeanThroughputClass "};
};
struct GprsMinimumQosNames {
    static constexpr uint8_t TYPE = 0x1A;
    static constexpr const char* ATTRIBUTES[] = {"MinPrecedenceClass", "MinDelayClass", "MinReliabilityClass",
                                                 "MinPeakThroughputClass", "MinMeanThroughputClass"};
    static constexpr const char* LABELS[] = {"  GprsMinimumQosTlv",         "    MinPrecedenceClass ",
                                             "    MinDelayClass ",          "    MinReliabilityClass ",
                                             "    MinPeakThroughputClass ", "    MinMeanThroughputClass "};
};
template <Side S>
using GprsRequestedQosTlvType = GprsQosTlv<GprsRequestedQosNames, S>;
template <Side S>
using GprsMinimumQosTlvType = GprsQosTlv<GprsMinimumQosNames, S>;

template <Side S>
struct UsernameTlvType : Tlv<0x1B> {
    std::string Username;
    auto Fields() { return std::tie(Username); }
    static constexpr const char* LABELS[] = {"  UsernameTlv", "    Username "};
};
// Only the requests carry the password.
struct PasswordTlvType : Tlv<0x1C> {
    Secret Password;
    auto Fields() { return std::tie(Password); }
    static constexpr const char* LABELS[] = {"  PasswordTlv", "    Password "};
};
template <Side S>
struct AuthPrefTlvType : Tlv<0x1D> {
    uint8_t AuthPref = U8_START<S>;
    auto Fields() { return std::tie(AuthPref); }
    static constexpr const char* LABELS[] = {"  AuthPrefTlv", "    AuthPref "};
};
struct Ipv4AddrPrefTlvType : Tlv<0x1E> {
    Ipv4 Ipv4AddrPref;
    auto Fields() { return std::tie(Ipv4AddrPref); }
    static constexpr const char* LABELS[] = {"  Ipv4AddrPrefTlv", "    Ipv4AddrPref "};
};
template <Side S>
struct PcscfAddrUsingPcoTlvType : Tlv<0x1F> {
    uint8_t PcscfAddrUsingPco = U8_START<S>;
    auto Fields() { return std::tie(PcscfAddrUsingPco); }
    static constexpr const char* LABELS[] = {"  PcscfAddrUsingPcoTlv", "    PcscfAddrUsingPco "};
};
// The IPv6 TLVs are read by their received length (the requests never read).
template <Side S>
struct PrimaryDnsIpv6AddrPrefTlvType : Tlv<0x20> {
    Ipv6 PrimaryDnsIpv6AddrPref = Ipv6Start<S>();
    auto Fields() { return std::tie(PrimaryDnsIpv6AddrPref); }
    bool Read(tlv::Value& v) { return ReadIpv6Groups(v, PrimaryDnsIpv6AddrPref); }
    static constexpr const char* LABELS[] = {"  PrimaryDnsIpv6AddrPrefTlv", "    PrimaryDnsIpv6AddrPref "};
};
template <Side S>
struct SecondaryDnsIpv6AddrPrefTlvType : Tlv<0x21> {
    Ipv6 SecondaryDnsIpv6AddrPref = Ipv6Start<S>();
    auto Fields() { return std::tie(SecondaryDnsIpv6AddrPref); }
    bool Read(tlv::Value& v) { return ReadIpv6Groups(v, SecondaryDnsIpv6AddrPref); }
    static constexpr const char* LABELS[] = {"  SecondaryDnsIpv6AddrPrefTlv", "    SecondaryDnsIpv6AddrPref "};
};
template <Side S>
struct Ipv6AddrPrefTlvType : Tlv<0x22> {
    Ipv6 Ipv6AddrPref = Ipv6Start<S>();
    auto Fields() { return std::tie(Ipv6AddrPref); }
    bool Read(tlv::Value& v) { return ReadIpv6Groups(v, Ipv6AddrPref); }
    static constexpr const char* LABELS[] = {"  Ipv6AddrPrefTlv", "    Ipv6AddrPref "};
};

// The profile parameters of the create and modify requests, in pack order.
struct ProfileParams {
    static constexpr Side SIDE = Side::Request;
    ProfileNameTlvType<SIDE> ProfileNameTlv;
    PdpTypeTlvType<SIDE> PdpTypeTlv;
    ApnNameTlvType<SIDE> ApnNameTlv;
    PrimaryDnsIpv4AddrPrefTlvType PrimaryDnsIpv4AddrPrefTlv;
    SecondaryDnsIpv4AddrPrefTlvType SecondaryDnsIpv4AddrPrefTlv;
    UmtsRequestedQosTlvType<SIDE> UmtsRequestedQosTlv;
    UmtsMinimumQosTlvType<SIDE> UmtsMinimumQosTlv;
    GprsRequestedQosTlvType<SIDE> GprsRequestedQosTlv;
    GprsMinimumQosTlvType<SIDE> GprsMinimumQosTlv;
    UsernameTlvType<SIDE> UsernameTlv;
    PasswordTlvType PasswordTlv;
    AuthPrefTlvType<SIDE> AuthPrefTlv;
    Ipv4AddrPrefTlvType Ipv4AddrPrefTlv;
    PcscfAddrUsingPcoTlvType<SIDE> PcscfAddrUsingPcoTlv;
    PrimaryDnsIpv6AddrPrefTlvType<SIDE> PrimaryDnsIpv6AddrPrefTlv;
    SecondaryDnsIpv6AddrPrefTlvType<SIDE> SecondaryDnsIpv6AddrPrefTlv;
    Ipv6AddrPrefTlvType<SIDE> Ipv6AddrPrefTlv;

    auto ProfileTlvs() const {
        return std::tie(ProfileNameTlv, PdpTypeTlv, ApnNameTlv, PrimaryDnsIpv4AddrPrefTlv, SecondaryDnsIpv4AddrPrefTlv,
                        UmtsRequestedQosTlv, UmtsMinimumQosTlv, GprsRequestedQosTlv, GprsMinimumQosTlv, UsernameTlv,
                        PasswordTlv, AuthPrefTlv, Ipv4AddrPrefTlv, PcscfAddrUsingPcoTlv, PrimaryDnsIpv6AddrPrefTlv,
                        SecondaryDnsIpv6AddrPrefTlv, Ipv6AddrPrefTlv);
    }
};

// The profile settings of the two settings responses: every parameter but
// the password, in print order.
struct ProfileSettings {
    static constexpr Side SIDE = Side::Response;
    ProfileNameTlvType<SIDE> ProfileNameTlv;
    PdpTypeTlvType<SIDE> PdpTypeTlv;
    ApnNameTlvType<SIDE> ApnNameTlv;
    PrimaryDnsIpv4AddrPrefTlvType PrimaryDnsIpv4AddrPrefTlv;
    SecondaryDnsIpv4AddrPrefTlvType SecondaryDnsIpv4AddrPrefTlv;
    UmtsRequestedQosTlvType<SIDE> UmtsRequestedQosTlv;
    UmtsMinimumQosTlvType<SIDE> UmtsMinimumQosTlv;
    GprsRequestedQosTlvType<SIDE> GprsRequestedQosTlv;
    GprsMinimumQosTlvType<SIDE> GprsMinimumQosTlv;
    UsernameTlvType<SIDE> UsernameTlv;
    AuthPrefTlvType<SIDE> AuthPrefTlv;
    Ipv4AddrPrefTlvType Ipv4AddrPrefTlv;
    PcscfAddrUsingPcoTlvType<SIDE> PcscfAddrUsingPcoTlv;
    PrimaryDnsIpv6AddrPrefTlvType<SIDE> PrimaryDnsIpv6AddrPrefTlv;
    SecondaryDnsIpv6AddrPrefTlvType<SIDE> SecondaryDnsIpv6AddrPrefTlv;
    Ipv6AddrPrefTlvType<SIDE> Ipv6AddrPrefTlv;

    auto ProfileTlvs() const {
        return std::tie(ProfileNameTlv, PdpTypeTlv, ApnNameTlv, PrimaryDnsIpv4AddrPrefTlv, SecondaryDnsIpv4AddrPrefTlv,
                        UmtsRequestedQosTlv, UmtsMinimumQosTlv, GprsRequestedQosTlv, GprsMinimumQosTlv, UsernameTlv,
                        AuthPrefTlv, Ipv4AddrPrefTlv, PcscfAddrUsingPcoTlv, PrimaryDnsIpv6AddrPrefTlv,
                        SecondaryDnsIpv6AddrPrefTlv, Ipv6AddrPrefTlv);
    }
};

// A member of the parameter base as a member of the message class C.
template <class C, class B, class T>
constexpr T C::*Own(T B::*member) {
    return member;
}

using AttributeEntries = std::vector<std::pair<const char*, AttributeHandler>>;
using ReaderEntries = std::vector<std::pair<uint8_t, TlvReader>>;

// The attributes of a QoS record: the first starts the chain, each later one
// must follow the one before it, in record order.
template <size_t N>
constexpr const char* After(const char* const (&names)[N], size_t i) {
    return i + 1 < N ? names[i + 1] : "";
}

template <class C, class T, size_t... I>
void AddRecordAttributes(AttributeEntries& entries, T C::*member, std::index_sequence<I...>) {
    const auto& names = T::ATTRIBUTES;
    entries.emplace_back(names[0], catalogue::ChainStart(member, names[1]));
    (entries.emplace_back(names[I + 1], catalogue::ChainLink<I + 1>(member, names[I], After(names, I + 1))), ...);
}

template <class C, class T>
void AddRecordAttributes(AttributeEntries& entries, T C::*member) {
    constexpr size_t N = std::size(T::ATTRIBUTES);
    AddRecordAttributes(entries, member, std::make_index_sequence<N - 1>());
}

// The attribute map of a profile writer C: the identifier entries, then the
// forty-seven profile attributes.
template <class C>
AttributeMap MakeProfileAttributeMap(std::initializer_list<std::pair<const char*, AttributeHandler>> identifier,
                                     SourceLocation where = SourceLocation::current()) {
    using catalogue::Attribute;
    using P = ProfileParams;
    AttributeEntries e(identifier.begin(), identifier.end());
    e.emplace_back("ProfileName", Attribute(Own<C>(&P::ProfileNameTlv)));
    e.emplace_back("PdpType", Attribute(Own<C>(&P::PdpTypeTlv)));
    e.emplace_back("ApnName", Attribute(Own<C>(&P::ApnNameTlv)));
    e.emplace_back("PrimaryDnsIpv4AddrPref", Attribute(Own<C>(&P::PrimaryDnsIpv4AddrPrefTlv)));
    e.emplace_back("SecondaryDnsIpv4AddrPref", Attribute(Own<C>(&P::SecondaryDnsIpv4AddrPrefTlv)));
    AddRecordAttributes(e, Own<C>(&P::UmtsRequestedQosTlv));
    AddRecordAttributes(e, Own<C>(&P::UmtsMinimumQosTlv));
    AddRecordAttributes(e, Own<C>(&P::GprsRequestedQosTlv));
    AddRecordAttributes(e, Own<C>(&P::GprsMinimumQosTlv));
    e.emplace_back("Username", Attribute(Own<C>(&P::UsernameTlv)));
    e.emplace_back("Password", Attribute(Own<C>(&P::PasswordTlv)));
    e.emplace_back("AuthPref", Attribute(Own<C>(&P::AuthPrefTlv)));
    e.emplace_back("Ipv4AddrPref", Attribute(Own<C>(&P::Ipv4AddrPrefTlv)));
    e.emplace_back("PcscfAddrUsingPco", Attribute(Own<C>(&P::PcscfAddrUsingPcoTlv)));
    e.emplace_back("PrimaryDnsIpv6AddrPref", Attribute(Own<C>(&P::PrimaryDnsIpv6AddrPrefTlv)));
    e.emplace_back("SecondaryDnsIpv6AddrPref", Attribute(Own<C>(&P::SecondaryDnsIpv6AddrPrefTlv)));
    e.emplace_back("Ipv6AddrPref", Attribute(Own<C>(&P::Ipv6AddrPrefTlv)));
    return catalogue::MakeAttributeMap(e, where);
}

// The long-form identifier: "ProfileType" starts it and counts the whole TLV,
// "ProfileIndex" must follow it directly.
template <class C>
std::pair<const char*, AttributeHandler> LongFormType(ProfileIdentifierTlvType C::*member) {
    return {PROFILE_TYPE, catalogue::ChainStart(member, PROFILE_INDEX)};
}
template <class C>
std::pair<const char*, AttributeHandler> LongFormIndex(ProfileIdentifierTlvType C::*member) {
    return {PROFILE_INDEX, catalogue::ChainLink<1>(member, PROFILE_TYPE)};
}

// Writes the header, the identifier TLV and every present profile TLV.
template <class C, class Id>
bool PackProfile(C& m, const Id& identifier, SourceLocation where = SourceLocation::current()) {
    return std::apply(
        [&](const auto&... t) {
            return catalogue::PackTlvs({m, where}, identifier, t...);
        },
        m.ProfileTlvs());
}

// Prints the message with the leading TLV (identifier or result) and the
// present profile TLVs.
template <class C, class First>
void PrintProfile(std::ostream& os, C& m, const char* title, const First& first) {
    std::apply([&](const auto&... t) { catalogue::PrintTlvs(os, m, title, EmptyString::Null, first, t...); },
               m.ProfileTlvs());
}

// The TLV map of a settings response C: the result reader, then one reader per
// profile TLV in print order.
template <class C>
TlvMap MakeSettingsTlvMap(SourceLocation where = SourceLocation::current()) {
    using catalogue::Reader;
    using P = ProfileSettings;
    return catalogue::MakeTlvMap(
        ReaderEntries{
            Reader<&C::ResultCodeTlv>(),
            Reader<&P::ProfileNameTlv, C>(),
            Reader<&P::PdpTypeTlv, C>(),
            Reader<&P::ApnNameTlv, C>(),
            Reader<&P::PrimaryDnsIpv4AddrPrefTlv, C>(),
            Reader<&P::SecondaryDnsIpv4AddrPrefTlv, C>(),
            Reader<&P::UmtsRequestedQosTlv, C>(),
            Reader<&P::UmtsMinimumQosTlv, C>(),
            Reader<&P::GprsRequestedQosTlv, C>(),
            Reader<&P::GprsMinimumQosTlv, C>(),
            Reader<&P::UsernameTlv, C>(),
            Reader<&P::AuthPrefTlv, C>(),
            Reader<&P::Ipv4AddrPrefTlv, C>(),
            Reader<&P::PcscfAddrUsingPcoTlv, C>(),
            Reader<&P::PrimaryDnsIpv6AddrPrefTlv, C>(),
            Reader<&P::SecondaryDnsIpv6AddrPrefTlv, C>(),
            Reader<&P::Ipv6AddrPrefTlv, C>(),
        },
        where);
}

}  // namespace wdsprofile
