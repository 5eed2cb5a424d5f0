// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// SHA-256 (FIPS 180-4), enough to name the bytes of a scenario: a study
// keeps the hash of every file it read, so that a stored study says which
// scenario it ran and a reader can tell whether war.ini has changed since.
class TSha256 {
public:
    TSha256();
    void Add(std::string_view bytes);
    // The digest of everything added; the object is spent afterwards.
    std::array<std::uint8_t, 32> Finish();

    // The digest of the bytes as 64 lower-case hexadecimal digits.
    static std::string Hex(std::string_view bytes);
    static std::string Hex(const std::array<std::uint8_t, 32>& digest);

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> State;
    std::array<std::uint8_t, 64> Pending{};
    std::size_t PendingSize = 0;
    std::uint64_t Length = 0;
};
