#include "engine/Aes128.h"

#include "settings/Settings.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

// FIPS-197 S-box (section 5.1.1), used by the key expansion's SubWord.
constexpr uint8_t kSbox[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Round constants Rcon[1..10]: the first byte of each; the other three are 0.
constexpr uint8_t kRcon[kAesRoundKeyCount - 1] = {0x01, 0x02, 0x04, 0x08, 0x10,
                                                  0x20, 0x40, 0x80, 0x1b, 0x36};

constexpr int kWordSize = 4;
constexpr int kKeyWords = kAesKeySize / kWordSize;           // Nk
constexpr int kScheduleWords = kAesScheduleSize / kWordSize; // Nb * (Nr + 1)

// The program's one cipher context: AesCbcEncrypt expands its table key into it
// at every call. Only the engine's worker thread enciphers.
AesContext sharedContext;

// One libcrypto context per thread and purpose, set up on first use and freed
// when the thread ends (or by AesReleaseThreadState before that).
class ThreadCipher {
public:
    ThreadCipher() = default;
    ThreadCipher(const ThreadCipher&) = delete;
    ThreadCipher& operator=(const ThreadCipher&) = delete;
    ~ThreadCipher() { release(); }

    void release() {
        EVP_CIPHER_CTX_free(ctx_);
        ctx_ = nullptr;
        ready_ = false;
    }

    // The context, set up with `cipher` for `encrypt`, no padding, the given
    // key and IV (either may be null); null when libcrypto failed.
    EVP_CIPHER_CTX* get(const EVP_CIPHER* cipher, bool encrypt, const uint8_t* key,
                        const uint8_t* iv) {
        if (ready_)
            return ctx_;
        if (ctx_ == nullptr)
            ctx_ = EVP_CIPHER_CTX_new();
        if (ctx_ == nullptr)
            return nullptr;
        if (EVP_CipherInit_ex(ctx_, cipher, nullptr, key, iv, encrypt ? 1 : 0) != 1)
            return nullptr;
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
        ready_ = true;
        return ctx_;
    }

private:
    EVP_CIPHER_CTX* ctx_ = nullptr;
    bool ready_ = false;
};

// libcrypto takes a key, not a schedule: round key 0 of a FIPS-197 schedule is
// the key itself, and libcrypto expands it again to the same schedule.
const uint8_t* keyOf(const AesContext& context) {
    return context.roundKeys;
}

// block ^= a ^ b, 16 bytes, a word at a time.
void xorBlocks(uint8_t* block, const uint8_t* a, const uint8_t* b) {
    uint64_t words[2];
    uint64_t wordsA[2];
    uint64_t wordsB[2];
    std::memcpy(words, block, kAesBlockSize);
    std::memcpy(wordsA, a, kAesBlockSize);
    std::memcpy(wordsB, b, kAesBlockSize);
    words[0] ^= wordsA[0] ^ wordsB[0];
    words[1] ^= wordsA[1] ^ wordsB[1];
    std::memcpy(block, words, kAesBlockSize);
}

// The package decryption context of a thread: AES-128-CBC with the package
// key, set up once. Re-initialising its IV for every unit costs libcrypto
// several times what deciphering the unit does, so the context chains on from
// unit to unit instead (and runs many units per call), and the first block of
// each unit is put right after: libcrypto XORs it with the chaining value it
// held (the last ciphertext block of the unit before), where every unit wants
// the package IV.
class PackageDecryptor {
public:
    PackageDecryptor() = default;
    PackageDecryptor(const PackageDecryptor&) = delete;
    PackageDecryptor& operator=(const PackageDecryptor&) = delete;
    ~PackageDecryptor() { release(); }

    void release() {
        EVP_CIPHER_CTX_free(ctx_);
        ctx_ = nullptr;
        ready_ = false;
    }

    bool decrypt(uint8_t* units, uint32_t count) {
        if (!ready_ && !setUp())
            return false;
        while (count > 0) {
            const uint32_t batch = count < kBatchUnits ? count : kBatchUnits;
            // The last ciphertext block of each unit, before deciphering in
            // place overwrites it.
            uint8_t lastBlocks[kBatchUnits][kAesBlockSize];
            for (uint32_t i = 0; i < batch; ++i)
                std::memcpy(lastBlocks[i], units + (i + 1) * kAesUnitSize - kAesBlockSize,
                            kAesBlockSize);
            const int length = static_cast<int>(batch * kAesUnitSize);
            int produced = 0;
            if (EVP_DecryptUpdate(ctx_, units, &produced, units, length) != 1 ||
                produced != length) {
                ready_ = false; // the chaining value is unknown now: set up again
                return false;
            }
            for (uint32_t i = 0; i < batch; ++i)
                xorBlocks(units + i * kAesUnitSize, i == 0 ? chain_ : lastBlocks[i - 1],
                          settings::kPackageIv);
            std::memcpy(chain_, lastBlocks[batch - 1], kAesBlockSize);
            units += batch * kAesUnitSize;
            count -= batch;
        }
        return true;
    }

private:
    // Units per libcrypto call: 16 KiB, their saved blocks 1 KiB of stack.
    static constexpr uint32_t kBatchUnits = 64;

    bool setUp() {
        if (ctx_ == nullptr)
            ctx_ = EVP_CIPHER_CTX_new();
        if (ctx_ == nullptr)
            return false;
        // Round key 0 of the stored schedule is the key libcrypto expands.
        if (EVP_DecryptInit_ex(ctx_, EVP_aes_128_cbc(), nullptr, settings::kPackageKeySchedule,
                               settings::kPackageIv) != 1)
            return false;
        EVP_CIPHER_CTX_set_padding(ctx_, 0);
        std::memcpy(chain_, settings::kPackageIv, kAesBlockSize);
        ready_ = true;
        return true;
    }

    EVP_CIPHER_CTX* ctx_ = nullptr;
    uint8_t chain_[kAesBlockSize] = {};
    bool ready_ = false;
};

} // namespace

void AesExpandKey(AesContext& context, const uint8_t key[kAesKeySize]) {
    uint8_t* w = context.roundKeys; // word i is w[4i .. 4i+3]
    std::memcpy(w, key, kAesKeySize);
    for (int i = kKeyWords; i < kScheduleWords; ++i) {
        uint8_t temp[kWordSize];
        std::memcpy(temp, w + (i - 1) * kWordSize, kWordSize);
        if (i % kKeyWords == 0) {
            // temp = SubWord(RotWord(temp)) xor Rcon[i / Nk]
            const uint8_t first = temp[0];
            temp[0] = static_cast<uint8_t>(kSbox[temp[1]] ^ kRcon[i / kKeyWords - 1]);
            temp[1] = kSbox[temp[2]];
            temp[2] = kSbox[temp[3]];
            temp[3] = kSbox[first];
        }
        for (int j = 0; j < kWordSize; ++j)
            w[i * kWordSize + j] =
                static_cast<uint8_t>(w[(i - kKeyWords) * kWordSize + j] ^ temp[j]);
    }
}

namespace {

ThreadCipher& blockCipher() {
    thread_local ThreadCipher cipher;
    return cipher;
}

} // namespace

bool AesEncryptBlock(const AesContext& context, const uint8_t in[kAesBlockSize],
                     uint8_t out[kAesBlockSize]) {
    EVP_CIPHER_CTX* ctx = blockCipher().get(EVP_aes_128_ecb(), true, nullptr, nullptr);
    if (ctx == nullptr)
        return false;
    if (EVP_EncryptInit_ex(ctx, nullptr, nullptr, keyOf(context), nullptr) != 1)
        return false;
    int produced = 0;
    if (EVP_EncryptUpdate(ctx, out, &produced, in, kAesBlockSize) != 1)
        return false;
    return produced == kAesBlockSize;
}

bool AesCbcEncrypt(uint8_t* buffer, uint32_t length, int keyIndex, int ivSelect) {
    if (keyIndex < 0 || keyIndex >= kAesKeyTableSize)
        return false;
    AesExpandKey(sharedContext, settings::kKeyTable[keyIndex]);
    uint8_t chain[kAesBlockSize];
    std::memcpy(chain, ivSelect == kAesIvUnlock ? settings::kUnlockIv : settings::kPackageIv,
                kAesBlockSize);
    for (uint32_t pos = 0; length - pos >= kAesBlockSize; pos += kAesBlockSize) {
        uint8_t* block = buffer + pos;
        for (int j = 0; j < kAesBlockSize; ++j)
            block[j] ^= chain[j];
        if (!AesEncryptBlock(sharedContext, block, block))
            return false;
        std::memcpy(chain, block, kAesBlockSize);
    }
    return true;
}

namespace {

PackageDecryptor& packageDecryptor() {
    thread_local PackageDecryptor decryptor;
    return decryptor;
}

} // namespace

bool AesCbcDecrypt256(uint8_t* unit) {
    return packageDecryptor().decrypt(unit, 1);
}

bool AesCbcDecryptUnits(uint8_t* units, uint32_t count) {
    return packageDecryptor().decrypt(units, count);
}

void AesReleaseThreadState() {
    blockCipher().release();
    packageDecryptor().release();
    OPENSSL_thread_stop();
}
