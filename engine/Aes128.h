// AES-128 for package files and the diagnostic unlock. The block operations
// run in OpenSSL's libcrypto (EVP); this file keeps the routines' names and
// contracts, and the cipher context that holds a FIPS-197 key schedule.
#pragma once

#include <cstdint>

constexpr int kAesBlockSize = 16;
constexpr int kAesKeySize = 16;
constexpr int kAesRoundKeyCount = 11;
constexpr int kAesScheduleSize = kAesRoundKeyCount * kAesBlockSize; // 176

// Package entries and their data are enciphered in independent units of this
// size, each starting again from the package IV.
constexpr uint32_t kAesUnitSize = 256;

// AesCbcEncrypt's ivSelect: 0 picks the unlock IV, anything else the package IV.
constexpr int kAesIvUnlock = 0;
constexpr int kAesIvPackage = 1;

// Number of 16-byte keys in the key table; entry 1 is the unlock key.
constexpr int kAesKeyTableSize = 4;

// The 11 round keys of FIPS-197 AES-128 key expansion, in FIPS-197 byte order
// (round key 0, the key itself, first).
struct AesContext {
    uint8_t roundKeys[kAesScheduleSize];
};

// FIPS-197 KeyExpansion of `key` into `context`.
void AesExpandKey(AesContext& context, const uint8_t key[kAesKeySize]);

// One AES-128 block encryption (FIPS-197 Cipher) under the schedule held in
// `context`; `in` and `out` may be the same block. Returns false only when
// libcrypto could not run the cipher (out of memory); `out` is then undefined.
bool AesEncryptBlock(const AesContext& context, const uint8_t in[kAesBlockSize],
                     uint8_t out[kAesBlockSize]);

// CBC encryption in place of `length` bytes (whole 16-byte blocks; a trailing
// partial block is left as it is) with the key table's entry `keyIndex` and the
// IV that `ivSelect` picks. Expands the key into the program's one cipher
// context at every call. An out-of-range `keyIndex` changes nothing and
// returns false, as does a libcrypto failure.
bool AesCbcEncrypt(uint8_t* buffer, uint32_t length, int keyIndex, int ivSelect);

// CBC decryption in place of one 256-byte unit with the package key's stored
// schedule and the package IV; every unit deciphers alone, whatever came
// before. Each thread keeps one libcrypto context, set up once. Returns false
// only when libcrypto could not run the cipher; the unit is then undefined.
bool AesCbcDecrypt256(uint8_t* unit);

// AesCbcDecrypt256 over `count` consecutive units in place, each deciphered
// alone as that routine does; many units per libcrypto call, so faster than a
// call per unit.
bool AesCbcDecryptUnits(uint8_t* units, uint32_t count);

// Frees what libcrypto keeps for the calling thread. A thread that used the
// cipher calls it before it ends: the engine's threads are not joined, and
// libcrypto's own clean-up at thread exit could otherwise run while the
// process is already freeing libcrypto at exit.
void AesReleaseThreadState();
