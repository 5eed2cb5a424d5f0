// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenario/Overrides.h"

#include <cstdio>

namespace {

// The ranges are spelled out, so the answer does not depend on the locale. Empty text is refused
// before its first character is looked at.
bool IsIdentifier(const std::string& text) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (text.empty() || !letter(text[0])) return false;
    for (char c : text)
        if (!letter(c) && !digit(c)) return false;
    return true;
}

// The size test keeps a lone quote from counting as both ends of a pair, which OverrideValue could
// not strip.
bool IsQuoted(const std::string& text) { return text.size() >= 2 && text.front() == '"' && text.back() == '"'; }

// A characteristic set keeps only numbers (and its name and class id):
// a parameter added to it as a string would be dropped without a word.
bool IsSetParameter(const Ini::TIniSection& section, const std::string& key) {
    const auto type = section.find("section_type");
    return type != section.end() && type->second.Type == Ini::vtString && type->second.Text == "tth" &&
           key != "section_type" && key != "name" && key != "classid";
}

}  // namespace

Ini::TIniValue OverrideValue(const TScenarioOverride& item, const Ini::TIniSection& section) {
    const auto existing = section.find(item.Key);
    // A key whose value has no kind counts as absent, so the override decides its kind.
    const bool present = existing != section.end() && existing->second.Type != Ini::vtNone;
    Ini::TIniValue value;
    float number = 0;
    // Quotes force text: "12" in quotes is never tried as a number.
    const bool isNumber = !IsQuoted(item.Value) && Ini::ParseNumber(item.Value, number);
    const bool needsNumber = present ? existing->second.Type == Ini::vtNumber : IsSetParameter(section, item.Key);
    if (needsNumber && !isNumber)
        throw TBadOverride(item, "takes a number (digits with at most one '.'), not '" + item.Value + "'");
    // For the value 12, a key the file gives as a string gets the text 12, while an absent key
    // gets the number.
    if (isNumber && (needsNumber || !present)) {
        value.Number = number;
        value.Type = Ini::vtNumber;
    } else {
        value.Text = IsQuoted(item.Value) ? item.Value.substr(1, item.Value.size() - 2) : item.Value;
        value.Type = Ini::vtString;
    }
    return value;
}

void TScenarioOverrides::ApplyTo(Ini::TIniData& data) const {
    for (const TScenarioOverride& item : List) {
        const auto section = data.find(item.Section);
        if (section == data.end()) throw TBadOverride(item, "the scenario has no section [" + item.Section + "]");
        // The value is worked out before operator[] adds the key, so an absent key is still seen
        // as absent. A later override of the same key sees the kind this one left. When one
        // throws, those before it stay written.
        section->second[item.Key] = OverrideValue(item, section->second);
    }
}

bool ParseOverride(const std::string& text, TScenarioOverride& item, std::string& error) {
    // An override is echoed into the report and the per-run table's header:
    // a line break there would forge a line of its own, a NUL cut it short.
    // A tab is a blank like any other.
    for (std::size_t at = 0; at < text.size(); ++at) {
        // Where char is signed, bytes from 0x80 up would be negative and count as control
        // characters without the cast.
        const unsigned char c = static_cast<unsigned char>(text[at]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "0x%02X", c);
            error = "'" + Ini::Printable(text) + "' holds a control character (byte " + code + " at position " +
                    std::to_string(at + 1) + "): an override is one line of printable text";
            return false;
        }
    }
    const std::size_t equals = text.find('=');
    const std::size_t dot = text.find('.');
    // The first '.' must come before the first '=': in "a=1.5" it belongs to the value, so no
    // section is named.
    if (equals == std::string::npos || dot == std::string::npos || dot > equals) {
        error = "'" + text + "' is not an override: write SECTION.KEY=VALUE";
        return false;
    }
    // For "a.b=1.5" the dot is at 1 and the equals sign at 3, which gives "a", "b" and "1.5".
    TScenarioOverride parsed{text.substr(0, dot), text.substr(dot + 1, equals - dot - 1), text.substr(equals + 1)};
    if (!IsIdentifier(parsed.Section) || !IsIdentifier(parsed.Key)) {
        error = "'" + text +
                "' is not an override: SECTION and KEY are names of the scenario (a letter or '_', then letters, "
                "digits and '_')";
        return false;
    }
    // Two quotes alone pass here as a value of two characters; OverrideValue makes them an empty
    // string.
    if (parsed.Value.empty()) {
        error = parsed.Section + "." + parsed.Key + ": empty value (an empty string is written \"\")";
        return false;
    }
    // Written only on success: after a refusal the caller's item is unchanged.
    item = std::move(parsed);
    return true;
}
