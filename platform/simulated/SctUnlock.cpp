// The diagnostic unlock: the host answers the last challenge enciphered with
// AES-128-CBC under the unlock key and IV. Only the exact answer opens the
// vendor functions; any other leaves the drive locked and is reported at the
// next status read, which the drive aborts. Either way the challenge is used
// up, so one challenge buys one try.
#include "platform/simulated/SctActions.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <memory>

namespace simulated {

bool expectedUnlockAnswer(const SctFacts& facts, const uint8_t* challenge, uint8_t* answer) {
    std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(EVP_CIPHER_CTX_new(),
                                                                   EVP_CIPHER_CTX_free);
    if (!ctx)
        return false;
    int written = 0;
    int tail = 0;
    return EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, facts.unlockKey.data(),
                              facts.unlockIv.data()) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
           EVP_EncryptUpdate(ctx.get(), answer, &written, challenge,
                             static_cast<int>(kChallengeBytes)) == 1 &&
           EVP_EncryptFinal_ex(ctx.get(), answer + written, &tail) == 1 &&
           written + tail == static_cast<int>(kChallengeBytes);
}

ActionOutcome diagnosticUnlock(SctState& sct, const DriveDescription& d, const uint8_t* key) {
    ActionOutcome o;
    uint8_t expected[kChallengeBytes];
    const bool answered = sct.challengeValid &&
                          expectedUnlockAnswer(sct.facts, sct.challenge.data(), expected) &&
                          CRYPTO_memcmp(expected, key + kChallengeOffset, kChallengeBytes) == 0;
    sct.challengeValid = false;
    sct.challenge.fill(0);
    OPENSSL_cleanse(expected, sizeof expected);
    sct.unlocked = answered;
    if (!answered) {
        sct.failNextStatusRead = true;
        o.extendedStatus = kExtStatusAnswerRejected;
        return o;
    }
    o.accepted = true;
    return o;
}

} // namespace simulated
