// SPDX-License-Identifier: MIT
#include "library/requestbuilders.h"

#include <charconv>
#include <string_view>

namespace {

// Collects the attribute lines of one request in one string: the name line,
// then, with the first attribute line, the opening brace.
class RequestText {
public:
    // The name line comes first and the opening brace is written only by the first Add or by
    // TakeBraced, so a request without attributes can still end as "{}".
    explicit RequestText(std::string_view name) {
        m_text.reserve(name.size() + 64);
        m_text.append(name).append(1, '\n');
    }

    void Add(std::string_view attribute, std::string_view value) {
        if (!m_open) Open();
        m_text.append("  ").append(attribute).append(1, ' ').append(value).append(1, '\n');
    }
    void Add(std::string_view attribute, int64_t value) {
        char digits[24];
        // Twenty-four characters hold any int64_t, the longest being 20 characters for
        // -9223372036854775808, so to_chars cannot run out of room and its ptr is always the end
        // of the digits.
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        Add(attribute, std::string_view(digits, static_cast<size_t>(end - digits)));
    }

    // "{}" and a line feed when there are no attribute lines.
    std::string Take() {
        // Example: Build_WDSAbortReq(7) gives "QMI_WDS_ABORT_REQ\n{\n  TxId 7\n}", while a request
        // without attributes gives its name line and "{}\n"; only that form ends in a line feed.
        if (!m_open) return std::move(m_text.append("{}\n"));
        return TakeBraced();
    }
    // The braces on lines of their own, also around no attribute lines.
    std::string TakeBraced() {
        if (!m_open) Open();
        // The text is moved out, so each builder calls Take or TakeBraced once, as its last step.
        return std::move(m_text.append(1, '}'));
    }

private:
    void Open() {
        m_text.append("{\n");
        m_open = true;
    }

    std::string m_text;
    bool m_open = false;
};

// Trimmed, or "NULL" when nothing is left.
std::string TrimmedOrNull(const char* text) {
    // A text of only trim characters becomes EMPTY_VALUE_WORD instead of an empty value, which
    // would leave an attribute line with nothing after its name.
    std::string value = TrimRequestText(text);
    return value.empty() ? std::string(EMPTY_VALUE_WORD) : value;
}

std::string PinText(const char* pinValue) {
    // Null and empty are both written "0".
    return pinValue == nullptr || *pinValue == '\0' ? std::string("0") : std::string(pinValue);
}

}  // namespace

std::string TrimRequestText(const std::string& text) {
    const size_t first = text.find_first_not_of(REQUEST_TRIM_SET);
    // Also reached for an empty text; otherwise last is found and is at least first.
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(REQUEST_TRIM_SET);
    return text.substr(first, last - first + 1);
}

std::string Build_WDSStartNetworkInterfaceReq(const char* const (&texts)[START_TEXT_COUNT], uint32_t authPreference) {
    RequestText r("QMI_WDS_START_NETWORK_INTERFACE_REQ");
    // The fields are written in table order, and a null text leaves its line out.
    for (const StartTextField& field : START_TEXT_FIELDS) {
        if (const char* text = texts[field.argument]) {
            if (field.form == TokenForm::Trimmed)
                r.Add(field.label, TrimmedOrNull(text));
            else
                r.Add(field.label, text);
        }
        // AuthPref goes right after the START_TEXT_BEFORE_AUTH row whether or not that row's text
        // was given, so its place is fixed by the table; 0 leaves it out.
        if (field.argument == START_TEXT_BEFORE_AUTH && authPreference != 0) r.Add("AuthPref", int64_t{authPreference});
    }
    // TakeBraced keeps the braces on their own lines even when no text was given.
    return r.TakeBraced();
}

std::string Build_WDSAbortReq(uint32_t transactionId) {
    RequestText r("QMI_WDS_ABORT_REQ");
    r.Add("TxId", int64_t{transactionId});
    return r.Take();
}

std::string Build_WDSStopNetworkInterfaceReq(uint32_t packetDataHandle) {
    RequestText r("QMI_WDS_STOP_NETWORK_INTERFACE_REQ");
    r.Add("PktDataHandle", int64_t{packetDataHandle});
    return r.Take();
}

std::string Build_NASGetSignalStrengthReq() { return RequestText("QMI_NAS_GET_SIGNAL_STRENGTH_REQ").Take(); }

std::string Build_NASSetEventReportReq(uint8_t reportSigStrength, uint32_t thresholdCount, const int8_t* thresholds) {
    RequestText r("QMI_NAS_SET_EVENT_REPORT_REQ");
    r.Add("ReportSigStrength", reportSigStrength != 0 ? 1 : 0);
    // thresholds must hold thresholdCount entries; a count of 0 writes none, and each int8_t is
    // widened, so -90 is written "-90".
    for (uint32_t i = 0; i < thresholdCount; ++i) r.Add("SignalStrengthThreshold", int64_t{thresholds[i]});
    return r.Take();
}

std::string Build_NASGetServingSystemReq() { return RequestText("QMI_NAS_GET_SERVING_SYSTEM_REQ").Take(); }

std::string Build_DMSUimGetPinStatusReq() { return RequestText("QMI_DMS_UIM_GET_PIN_STATUS_REQ").Take(); }

std::string Build_DMSUimSetPinProtectionReq(int32_t pinId, uint8_t enable, const char* pinValue) {
    RequestText r("QMI_DMS_UIM_SET_PIN_PROTECTION_REQ");
    r.Add("PinId", int64_t{pinId});
    r.Add("ProtectionSetting", enable != 0 ? "1" : "0");
    r.Add("PinValue", PinText(pinValue));
    return r.Take();
}

std::string Build_DMSUimVerifyPinReq(int32_t pinId, const char* pinValue) {
    RequestText r("QMI_DMS_UIM_VERIFY_PIN_REQ");
    r.Add("PinId", int64_t{pinId});
    r.Add("PinValue", PinText(pinValue));
    return r.Take();
}
