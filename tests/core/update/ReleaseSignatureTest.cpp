#include "update/ReleaseSignature.h"

#include "TestSigner.h"

#include <gtest/gtest.h>

namespace vt {
namespace {

using test::TestSigner;

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(ReleaseSignature, StatementIsFixedText)
{
    EXPECT_EQ(ReleaseSignature::statement("com.vellumtide.desktop", "1.2.3", kDigest),
              "vellumtide-release-v1\nid: com.vellumtide.desktop\nversion: 1.2.3\nsha256: " + kDigest + "\n");
}

TEST(ReleaseSignature, VerifiesOnlyTheSignedStatementUnderATrustedKey)
{
    TestSigner maker;
    TestSigner stranger;
    std::string statement = ReleaseSignature::statement("com.vellumtide.desktop", "1.2.3", kDigest);
    std::string signature = maker.signHex(statement);

    EXPECT_TRUE(ReleaseSignature::verify(statement, signature, {maker.publicKeyHex()}));
    // Any of several trusted keys will do (a key rotation ships both).
    EXPECT_TRUE(ReleaseSignature::verify(statement, signature, {stranger.publicKeyHex(), maker.publicKeyHex()}));

    std::string otherVersion = ReleaseSignature::statement("com.vellumtide.desktop", "1.2.4", kDigest);
    std::string flipped = signature;
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    std::string upper = signature;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    EXPECT_FALSE(ReleaseSignature::verify(otherVersion, signature, {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, flipped, {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, stranger.signHex(statement), {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, signature, {}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, "", {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, signature.substr(2), {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, signature, {"zz" + maker.publicKeyHex().substr(2)}));
    EXPECT_TRUE(ReleaseSignature::verify(statement, upper, {maker.publicKeyHex()}));
}

TEST(ReleaseSignature, KeyListIsCommaSeparated)
{
    EXPECT_EQ(ReleaseSignature::parseKeyList(""), std::vector<std::string>{});
    EXPECT_EQ(ReleaseSignature::parseKeyList(" aa , bb,,cc "), (std::vector<std::string>{"aa", "bb", "cc"}));
}

}  // namespace
}  // namespace vt
