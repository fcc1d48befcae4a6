/*
 * Checks the exact text that is signed for a release, which public keys are usable, when a
 * signature is accepted, and how a list of keys is read. A statement is built from id, version,
 * platform and digest, a TestSigner signs it, and verify gets the statement, the signature in hex
 * and the trusted keys. The refusals of the signing test differ in one argument from a call that
 * succeeds, so each points to its own cause.
 */
#include "update/ReleaseSignature.h"

#include "TestSigner.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

namespace vt {
namespace {

using test::TestSigner;

const std::string kDigest = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

TEST(ReleaseSignature, StatementIsFixedTextNamingThePlatform)
{
    EXPECT_EQ(ReleaseSignature::statement("com.vellumtide.desktop", "1.2.3", "linux-x86_64", kDigest),
              "vellumtide-release-v2\nid: com.vellumtide.desktop\nversion: 1.2.3\nplatform: linux-x86_64\nsha256: " +
                  kDigest + "\n");
    // The machine as uname(1) names it, which scripts/release also uses.
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(ReleaseSignature::platform(), std::string("linux-") + names.machine);
}

TEST(ReleaseSignature, SmallOrderKeysAreNeverTrusted)
{
    TestSigner maker;
    const std::string zeros(62, '0');
    // These have the length and digits of a proper key, so they must be refused for their value,
    // not their form. One is written in upper case, so the refusal must not depend on the case of
    // the digits.
    const std::string keys[] = {
        "01" + zeros,  // the identity
        "01" + std::string(60, '0') + "80",
        std::string(64, '0'),
        "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
        "C7176A703D4DD84FBA3C0B760D10670F2A2053FA2C39CCC64EC7FD7792AC037A",
        "ec" + std::string(60, 'f') + "7f",
        "ed" + std::string(62, 'f'),
        "ee" + std::string(60, 'f') + "7f",
    };
    const std::string statement = ReleaseSignature::statement("com.vellumtide.desktop", "9.9.9", "linux-x", kDigest);
    // R = the identity, S = 0: a valid signature of anything under the identity key.
    const std::string forged = "01" + zeros + std::string(64, '0');
    for (const std::string& key : keys) {
        EXPECT_FALSE(ReleaseSignature::isUsableKey(key)) << key;
        EXPECT_FALSE(ReleaseSignature::verify(statement, forged, {key})) << key;
    }
    // Keys wrong in form: too short, not hex at the start, and one byte too long.
    for (const std::string& key : {std::string("abc"), "zz" + maker.publicKeyHex().substr(2), maker.publicKeyHex() + "00"})
        EXPECT_FALSE(ReleaseSignature::isUsableKey(key)) << key;
    // Without this, an isUsableKey that refused everything would pass the checks above.
    EXPECT_TRUE(ReleaseSignature::isUsableKey(maker.publicKeyHex()));
}

TEST(ReleaseSignature, VerifiesOnlyTheSignedStatementUnderATrustedKey)
{
    TestSigner maker;
    TestSigner stranger;
    std::string statement = ReleaseSignature::statement("com.vellumtide.desktop", "1.2.3", "linux-x86_64", kDigest);
    std::string signature = maker.signHex(statement);

    EXPECT_TRUE(ReleaseSignature::verify(statement, signature, {maker.publicKeyHex()}));
    // Any of several trusted keys will do (a key rotation ships both).
    EXPECT_TRUE(ReleaseSignature::verify(statement, signature, {stranger.publicKeyHex(), maker.publicKeyHex()}));

    std::string otherVersion = ReleaseSignature::statement("com.vellumtide.desktop", "1.2.4", "linux-x86_64", kDigest);
    std::string flipped = signature;
    // Choosing the new digit by the old one makes sure that the signature really changes.
    flipped[10] = flipped[10] == '0' ? '1' : '0';
    std::string upper = signature;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    std::string otherPlatform =
        ReleaseSignature::statement("com.vellumtide.desktop", "1.2.3", "linux-aarch64", kDigest);
    EXPECT_FALSE(ReleaseSignature::verify(otherVersion, signature, {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(otherPlatform, signature, {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, flipped, {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, stranger.signHex(statement), {maker.publicKeyHex()}));
    // With no trusted key the answer must be a refusal, not a check that is left out.
    EXPECT_FALSE(ReleaseSignature::verify(statement, signature, {}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, "", {maker.publicKeyHex()}));
    // Two hex digits fewer make the signature one byte short.
    EXPECT_FALSE(ReleaseSignature::verify(statement, signature.substr(2), {maker.publicKeyHex()}));
    EXPECT_FALSE(ReleaseSignature::verify(statement, signature, {"zz" + maker.publicKeyHex().substr(2)}));
    // Upper-case digits stand for the same bytes, so the signature still holds.
    EXPECT_TRUE(ReleaseSignature::verify(statement, upper, {maker.publicKeyHex()}));
}

TEST(ReleaseSignature, KeyListIsCommaSeparated)
{
    // An empty text gives no keys rather than one empty key. The doubled comma adds none either,
    // and spaces around a key are trimmed.
    EXPECT_EQ(ReleaseSignature::parseKeyList(""), std::vector<std::string>{});
    EXPECT_EQ(ReleaseSignature::parseKeyList(" aa , bb,,cc "), (std::vector<std::string>{"aa", "bb", "cc"}));
}

}  // namespace
}  // namespace vt
