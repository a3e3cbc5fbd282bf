// The AES-128 routines: the FIPS-197 examples, the CBC unit cipher of package
// files, and the stored package key schedule.
#include "engine/Aes128.h"
#include "settings/Settings.h"
#include "tests/support/PackageWriter.h"

#include <QByteArray>
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {

// QByteArray::fromHex() skips characters that are not hex digits, so a mistyped constant gives a
// shorter array instead of an error. AesExpandKey() gets only a pointer, so a key must come out at
// the full 16 bytes.
QByteArray fromHex(const char* hex) {
    return QByteArray::fromHex(hex);
}

// The pointer is borrowed from the array and holds only while that array lives unchanged, so
// callers pass named locals, not temporaries.
const uint8_t* bytesOf(const QByteArray& bytes) {
    return reinterpret_cast<const uint8_t*>(bytes.constData());
}

// Copies the bytes, so the result may outlive its source, as in scheduleOf(), whose context is
// gone on return.
QByteArray toBytes(const uint8_t* data, int size) {
    return QByteArray(reinterpret_cast<const char*>(data), size);
}

QByteArray scheduleOf(const uint8_t* key) {
    AesContext context;
    // The fill makes a schedule byte that the expansion fails to write show up as a5, instead of
    // passing by chance on a zeroed stack.
    std::memset(&context, 0xa5, sizeof context);
    AesExpandKey(context, key);
    return toBytes(context.roundKeys, kAesScheduleSize);
}

// FIPS-197 Appendix A.1: the key and its 44 expanded words w[0] .. w[43].
constexpr char kA1Key[] = "2b7e151628aed2a6abf7158809cf4f3c";
// One round key per line: 11 keys of 16 bytes make 176 bytes, and the first is the cipher key
// itself. The digits are lowercase because toHex() gives lowercase and the test compares text.
constexpr char kA1Schedule[] = "2b7e151628aed2a6abf7158809cf4f3c"
                               "a0fafe1788542cb123a339392a6c7605"
                               "f2c295f27a96b9435935807a7359f67f"
                               "3d80477d4716fe3e1e237e446d7a883b"
                               "ef44a541a8525b7fb671253bdb0bad00"
                               "d4d1c6f87c839d87caf2b8bc11f915bc"
                               "6d88a37a110b3efddbf98641ca0093fd"
                               "4e54f70e5f5fc9f384a64fb24ea6dc4f"
                               "ead27321b58dbad2312bf5607f8d292f"
                               "ac7766f319fadc2128d12941575c006e"
                               "d014f9a8c9ee2589e13f0cc8b6630ca6";

TEST(AesExpandKey, ReproducesTheFips197AppendixA1Schedule) {
    const QByteArray key = fromHex(kA1Key);
    EXPECT_EQ(scheduleOf(bytesOf(key)).toHex(), QByteArray(kA1Schedule));
}

TEST(AesEncryptBlock, ReproducesTheFips197AppendixC1Example) {
    const QByteArray key = fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray plain = fromHex("00112233445566778899aabbccddeeff");
    AesContext context;
    AesExpandKey(context, bytesOf(key));
    // Round key 10 starts at byte 10 * 16 = 160. Checking it first tells a wrong expansion from a
    // wrong cipher.
    EXPECT_EQ(toBytes(context.roundKeys + 160, 16).toHex(),
              QByteArray("13111d7fe3944a17f307a78b4d2b30c5")); // C.1 round[10].k_sch
    uint8_t out[kAesBlockSize];
    ASSERT_TRUE(AesEncryptBlock(context, bytesOf(plain), out));
    EXPECT_EQ(toBytes(out, 16).toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));

    // In place, as the CBC encryption calls it.
    uint8_t block[kAesBlockSize];
    std::memcpy(block, plain.constData(), sizeof block);
    // Input and output are the same array, so the result is right only if no input byte is
    // overwritten before it has been used.
    ASSERT_TRUE(AesEncryptBlock(context, block, block));
    EXPECT_EQ(toBytes(block, 16).toHex(), QByteArray("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

// The order A, B, A matters: a schedule cached at the first call would make outB equal outA, and
// one left behind by B would change outAagain.
TEST(AesEncryptBlock, UsesTheScheduleItIsGivenAtEveryCall) {
    const QByteArray keyA = fromHex("000102030405060708090a0b0c0d0e0f");
    const QByteArray keyB = fromHex(kA1Key);
    const QByteArray plain = fromHex("00112233445566778899aabbccddeeff");
    AesContext a;
    AesContext b;
    AesExpandKey(a, bytesOf(keyA));
    AesExpandKey(b, bytesOf(keyB));
    uint8_t outA[16];
    uint8_t outB[16];
    uint8_t outAagain[16];
    ASSERT_TRUE(AesEncryptBlock(a, bytesOf(plain), outA));
    ASSERT_TRUE(AesEncryptBlock(b, bytesOf(plain), outB));
    ASSERT_TRUE(AesEncryptBlock(a, bytesOf(plain), outAagain));
    EXPECT_NE(toBytes(outA, 16), toBytes(outB, 16));
    EXPECT_EQ(toBytes(outA, 16), toBytes(outAagain, 16));
}

// The key and its expanded schedule are stored separately, so a change to entry 1 of the key table
// needs a new kPackageKeySchedule and the same change in kUnlockKey.
TEST(PackageKeySetting, StoredScheduleIsTheExpansionOfThePackageKey) {
    EXPECT_EQ(toBytes(settings::kPackageKeySchedule, kAesScheduleSize),
              scheduleOf(settings::kKeyTable[1]));
    EXPECT_EQ(toBytes(settings::kUnlockKey, 16), toBytes(settings::kKeyTable[1], 16));
}

TEST(PackageKeySetting, DefaultsAreNotTheFips197Example) {
    EXPECT_NE(toBytes(settings::kKeyTable[1], 16), fromHex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_NE(toBytes(settings::kKeyTable[1], 16), fromHex(kA1Key));
}

TEST(PackageKeySetting, PackageIvIsPrintableText) {
    // The loop covers the whole array, so a terminating NUL stored with the text would fail as
    // well.
    for (uint8_t c : settings::kPackageIv) {
        EXPECT_GE(c, 0x20);
        EXPECT_LE(c, 0x7e);
    }
}

using testsupport::PackageWriter;

// AesCbcDecrypt256() takes no length, so its buffer must hold one whole unit, which this size
// gives.
QByteArray unitPattern(uint8_t seed) {
    return testsupport::makeTestImage(kAesUnitSize, seed);
}

// The buffer comes by value and the non-const data() detaches it from the caller's array, so the
// caller's plaintext stays intact for the comparison.
QByteArray cbcEncrypt(QByteArray buffer, int keyIndex, int ivSelect) {
    EXPECT_TRUE(AesCbcEncrypt(reinterpret_cast<uint8_t*>(buffer.data()),
                              static_cast<uint32_t>(buffer.size()), keyIndex, ivSelect));
    return buffer;
}

QByteArray cbcDecrypt256(QByteArray unit) {
    EXPECT_TRUE(AesCbcDecrypt256(reinterpret_cast<uint8_t*>(unit.data())));
    return unit;
}

TEST(AesCbcEncrypt, MatchesLibcryptoCbcWithTheUnlockKeyAndIv) {
    const QByteArray plain = unitPattern(1);
    // The input is exactly one unit, so it makes no difference here that encipherUnits() starts
    // again from the IV at each unit.
    const QByteArray expected = PackageWriter::encipherUnits(
        plain, toBytes(settings::kUnlockKey, 16), toBytes(settings::kUnlockIv, 16));
    EXPECT_EQ(cbcEncrypt(plain, 1, kAesIvUnlock).toHex(), expected.toHex());
}

TEST(AesCbcEncrypt, SelectsThePackageIvAndTheTableKey) {
    const QByteArray plain = unitPattern(2);
    EXPECT_EQ(cbcEncrypt(plain, 1, kAesIvPackage),
              PackageWriter::encipherUnits(plain, PackageWriter::packageKey(),
                                           PackageWriter::packageIv()));
    // The IV stays the same while the key index moves from 1 to 3, so this second comparison shows
    // that the index picks the key.
    EXPECT_EQ(cbcEncrypt(plain, 3, kAesIvPackage),
              PackageWriter::encipherUnits(plain, toBytes(settings::kKeyTable[3], 16),
                                           PackageWriter::packageIv()));
}

TEST(AesCbcEncrypt, ChainsEveryBlockIntoTheNext) {
    // Two equal blocks encipher differently inside one CBC run.
    QByteArray plain(32, '\x42');
    const QByteArray cipher = cbcEncrypt(plain, 1, kAesIvUnlock);
    // If each block were enciphered without chaining, or from the IV afresh, the two halves would
    // be equal.
    EXPECT_NE(cipher.left(16), cipher.mid(16));
}

TEST(AesCbcEncrypt, RefusesAKeyIndexOutsideTheTable) {
    // These are the nearest invalid values on either side of the valid range, 0 to
    // kAesKeyTableSize - 1.
    for (int keyIndex : {-1, kAesKeyTableSize}) {
        QByteArray buffer = unitPattern(3);
        const QByteArray before = buffer;
        EXPECT_FALSE(
            AesCbcEncrypt(reinterpret_cast<uint8_t*>(buffer.data()), 256, keyIndex, kAesIvUnlock));
        // A refusal has to come before the first write: the caller's data must not be left half
        // enciphered.
        EXPECT_EQ(buffer, before) << "key index " << keyIndex;
    }
}

TEST(AesCbcEncrypt, LeavesATrailingPartialBlockAlone) {
    QByteArray buffer = unitPattern(4).left(40);
    const QByteArray before = buffer;
    // 40 bytes are two whole blocks and 8 bytes over. The call still succeeds; bytes 0-31 are
    // enciphered and 32-39 stay as they were.
    ASSERT_TRUE(AesCbcEncrypt(reinterpret_cast<uint8_t*>(buffer.data()), 40, 1, kAesIvUnlock));
    EXPECT_NE(buffer.left(32), before.left(32));
    EXPECT_EQ(buffer.mid(32), before.mid(32));
}

TEST(AesCbcDecrypt256, InvertsCbcEncryptionWithThePackageIv) {
    const QByteArray plain = unitPattern(5);
    const QByteArray cipher = cbcEncrypt(plain, 1, kAesIvPackage);
    // Without this check, a pair of routines that both did nothing would pass the round trip.
    ASSERT_NE(cipher, plain);
    EXPECT_EQ(cbcDecrypt256(cipher).toHex(), plain.toHex());
}

TEST(AesCbcDecrypt256, EveryUnitStartsAgainFromThePackageIv) {
    // The per-thread context must not carry the chain from one unit into the
    // next: the same unit deciphers the same, after any other unit.
    const QByteArray plainA = unitPattern(6);
    const QByteArray plainB = unitPattern(7);
    const QByteArray cipherA = cbcEncrypt(plainA, 1, kAesIvPackage);
    const QByteArray cipherB = cbcEncrypt(plainB, 1, kAesIvPackage);
    EXPECT_EQ(cbcDecrypt256(cipherA), plainA);
    EXPECT_EQ(cbcDecrypt256(cipherB), plainB);
    // Unit A now follows a different unit, and in the next line itself. A carried chain would
    // garble just the first 16 bytes, since in CBC decryption the previous ciphertext enters only
    // the block after it.
    EXPECT_EQ(cbcDecrypt256(cipherA), plainA);
    EXPECT_EQ(cbcDecrypt256(cipherA), plainA);
}

TEST(AesCbcDecrypt256, WorksInEveryThread) {
    const QByteArray plain = unitPattern(8);
    const QByteArray cipher = cbcEncrypt(plain, 1, kAesIvPackage);
    QByteArray inThread = cipher;
    bool ok = false;
    std::thread worker([&] { ok = AesCbcDecrypt256(reinterpret_cast<uint8_t*>(inThread.data())); });
    // The join must come before ok and inThread are read; it makes the worker's writes visible
    // here.
    worker.join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(inThread, plain);
}

// Units enciphered one by one, each from the package IV, as packages hold them.
QByteArray packageUnits(int count, uint8_t seed) {
    // These bytes are still plaintext; encipheredUnits() turns them into the stored form.
    return testsupport::makeTestImage(count * static_cast<int>(kAesUnitSize), seed);
}

QByteArray encipheredUnits(const QByteArray& plain) {
    return PackageWriter::encipherUnits(plain, PackageWriter::packageKey(),
                                        PackageWriter::packageIv());
}

TEST(AesCbcDecryptUnits, DeciphersEveryUnitAloneAcrossItsBatches) {
    // More units than one libcrypto call takes, so batch edges are crossed.
    for (int count : {1, 2, 63, 64, 65, 130}) {
        // The counts stand just below, at and above 64, and 130 = 2 * 64 + 2 passes a multiple of
        // 64 twice with a short rest.
        SCOPED_TRACE(count);
        const QByteArray plain = packageUnits(count, static_cast<uint8_t>(count));
        QByteArray buffer = encipheredUnits(plain);
        ASSERT_TRUE(AesCbcDecryptUnits(reinterpret_cast<uint8_t*>(buffer.data()),
                                       static_cast<uint32_t>(count)));
        EXPECT_EQ(buffer, plain);
    }
}

TEST(AesCbcDecryptUnits, MixesWithSingleUnitCalls) {
    const QByteArray plain = packageUnits(5, 30);
    QByteArray buffer = encipheredUnits(plain);
    // Taken once, after the buffer is filled: the pointer stays good because nothing resizes or
    // copies the buffer between the calls.
    auto* data = reinterpret_cast<uint8_t*>(buffer.data());
    ASSERT_TRUE(AesCbcDecryptUnits(data, 2));
    // The calls cover units 0-1, 2 and 3-4. Each has to leave the cipher state so that the other
    // routine starts its unit from the package IV.
    ASSERT_TRUE(AesCbcDecrypt256(data + 2 * kAesUnitSize));
    ASSERT_TRUE(AesCbcDecryptUnits(data + 3 * kAesUnitSize, 2));
    EXPECT_EQ(buffer, plain);
}

TEST(AesCbcDecryptUnits, ZeroUnitsChangeNothing) {
    QByteArray buffer = packageUnits(1, 31);
    const QByteArray before = buffer;
    // A count of zero is a success, not an error.
    EXPECT_TRUE(AesCbcDecryptUnits(reinterpret_cast<uint8_t*>(buffer.data()), 0));
    EXPECT_EQ(buffer, before);
    // And the next unit still deciphers from the package IV.
    const QByteArray plain = packageUnits(1, 32);
    EXPECT_EQ(cbcDecrypt256(encipheredUnits(plain)), plain);
}

TEST(PackageUnits, IdenticalPlaintextUnitsEncipherIdentically) {
    const QByteArray unit = unitPattern(9);
    const QByteArray first = cbcEncrypt(unit, 1, kAesIvPackage);
    // An IV that was random or depended on the unit's position would break this equality, and with
    // it the reading of a unit without its neighbours.
    const QByteArray second = cbcEncrypt(unit, 1, kAesIvPackage);
    EXPECT_EQ(first, second);
    // And so a unit deciphers alone, wherever it stands.
    EXPECT_EQ(cbcDecrypt256(second), unit);
}

} // namespace
