// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "core/Sha256.h"

namespace {

struct TKnownAnswer {
    const char* Name;
    std::string Message;
    const char* Digest;
};

void PrintTo(const TKnownAnswer& c, std::ostream* out) { *out << c.Name; }

// FIPS 180-4's examples, and lengths on both sides of the padding's limits
// (55 bytes pad within one block, 56 need a second, 64 fill one exactly).
const TKnownAnswer kKnownAnswers[] = {
    {"Empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"Abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"TwoBlocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"FiftyFive", std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
    {"FiftySix", std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
    {"SixtyFour", std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    {"Million", std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    {"HighBytes", std::string("\xff\x00\x80", 3), "ef192b7af54e943f206ab27075ec1805384c972c9959fc5820f1fa7d5268fcef"},
};

class Sha256Answers : public ::testing::TestWithParam<TKnownAnswer> {};

TEST_P(Sha256Answers, WholeAndInPieces) {
    EXPECT_EQ(TSha256::Hex(GetParam().Message), GetParam().Digest);
    // Added in uneven pieces, the digest is the same: pieces cross the
    // blocks' boundaries.
    TSha256 pieces;
    const std::string& message = GetParam().Message;
    for (std::size_t at = 0, size = 1; at < message.size(); at += size, size = size % 97 + 7)
        pieces.Add(std::string_view(message).substr(at, size));
    EXPECT_EQ(TSha256::Hex(pieces.Finish()), GetParam().Digest);
}

INSTANTIATE_TEST_SUITE_P(Sha256, Sha256Answers, ::testing::ValuesIn(kKnownAnswers),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
