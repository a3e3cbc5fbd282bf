// The maker's SCT vendor actions on a simulated drive: the diagnostic sector
// with its fresh challenge, the unlock that checks the AES answer, the flash
// identification and the format data that only an unlocked drive rewrites.
#include "test_simulated_sct_fixture.h"

#include <string>

using namespace simtest;

namespace {

// 0x04 is the ABRT bit of the ATA error register, the value the refusals here are checked against.
constexpr uint8_t kAbort = 0x04;
constexpr uint8_t kStatusFailed = 0x41; // DRDY | ERR: aborted

// Takes the bytes in the order they lie in the sector, unlike flashText, which swaps them. Nothing
// checks the range, so at + n must not exceed the size of b.
std::string textAt(const Bytes& b, size_t at, size_t n) {
    return std::string(b.begin() + at, b.begin() + at + n);
}

// The flash text as a host reads it: the two bytes of each word swapped.
std::string flashText(const Bytes& sector) {
    std::string t;
    // The field runs from byte 170 to byte 249, 80 bytes or 40 words. For k = 0 byte 171 is taken
    // before byte 170, so the stored pair "TM" reads as "MT".
    for (size_t k = 0; k < 80; k += 2) {
        t += static_cast<char>(sector[171 + k]);
        t += static_cast<char>(sector[170 + k]);
    }
    // A short text ends at its first zero byte. A text that fills the field has none; find then
    // returns npos and substr keeps all 80 characters.
    return t.substr(0, t.find('\0'));
}

TEST_F(SimulatedSct, DiagnosticSectorHoldsTheVendorData) {
    const Bytes diag = diagnosticSector();
    EXPECT_EQ(le32(diag, 8), 0x00000120u);  // vendor word B
    EXPECT_EQ(le32(diag, 12), 0xA1B2C3D4u); // vendor word A
    // This text lies in plain byte order, so textAt reads it without the word swap that the flash
    // text needs.
    EXPECT_EQ(textAt(diag, 16, 8), "2SIM0001");
    EXPECT_EQ(slice(diag, 240, 16),
              Bytes(std::begin(settings::kVendorSignature), std::end(settings::kVendorSignature)));
    // Checks that the challenge was filled in at all; that it changes from request to request is
    // the next test's matter.
    EXPECT_NE(challengeOf(diag), Bytes(256, 0));
}

TEST_F(SimulatedSct, EveryRequestHandsOutAFreshChallenge) {
    // Each call of diagnosticSector is a request of its own, so the two calls must give two
    // challenges. answerLog alone just reads the answer that is already there.
    const Bytes first = challengeOf(diagnosticSector());
    const Bytes second = challengeOf(diagnosticSector());
    EXPECT_NE(first, second);
    // Reading the answer again gives the same sector: it is one request.
    EXPECT_EQ(challengeOf(answerLog().data), second);
}

TEST_F(SimulatedSct, TheRightAnswerUnlocks) {
    const Bytes challenge = challengeOf(diagnosticSector());
    // Asking for the challenge must not unlock anything by itself; the state has to change with
    // the answer below.
    EXPECT_FALSE(drive->vendorUnlocked());
    LogAccess w = sendUnlock(buildAnswer(challenge));
    // ASSERT, because the error and status registers mean something only when the request itself
    // went through.
    ASSERT_TRUE(w.answer.ok);
    EXPECT_EQ(w.error, 0);
    // 0x50 is DRDY with bit 4 set and ERR (bit 0) clear, the normal end of a command.
    EXPECT_EQ(w.status, 0x50);
    EXPECT_TRUE(drive->vendorUnlocked());
    LogAccess s = status();
    EXPECT_EQ(s.error, 0);
    // The SCT status names the last action at byte 16 and its extended status code at byte 14,
    // both as little-endian words; a code of 0 means no error.
    EXPECT_EQ(le16(s.data, 16), kUnlock);
    EXPECT_EQ(le16(s.data, 14), 0);
    // The unlock has no answer of its own.
    EXPECT_EQ(answerLog().error, kAbort);
}

// Answers that must not unlock, each after a fresh challenge.
struct WrongAnswer {
    const char* name;
    // A plain function pointer: the lambdas of the list below convert to it just because they
    // capture nothing. The answer has to be made inside the test, since the challenge is not known
    // until the drive has handed it out.
    Bytes (*make)(const Bytes& challenge);
};

// GoogleTest finds this overload through the type's namespace and prints the case's name instead
// of the raw bytes of the struct.
void PrintTo(const WrongAnswer& c, std::ostream* os) {
    *os << c.name;
}

class SctWrongAnswer : public SimulatedSct, public ::testing::WithParamInterface<WrongAnswer> {};

// Runs once for each wrong answer and follows a refusal through three places: the registers of the
// write, the next two status reads, and a late try with the right answer.
TEST_P(SctWrongAnswer, LeavesTheDriveLockedAndFailsTheNextStatusRead) {
    const Bytes challenge = challengeOf(diagnosticSector());
    LogAccess w = sendUnlock(GetParam().make(challenge));
    ASSERT_TRUE(w.answer.ok); // the request goes through; the drive refuses
    EXPECT_EQ(w.error, kAbort);
    // 0x41 has ERR set, so a host sees the refusal in the status register as well as in the error
    // register.
    EXPECT_EQ(w.status, kStatusFailed);
    EXPECT_FALSE(drive->vendorUnlocked());
    // The next status read is aborted (a host that does not look at the
    // write's registers learns it there); the one after it is normal again.
    LogAccess s = status();
    EXPECT_EQ(s.error, kAbort);
    // The aborted read brings no data: the buffer stays all zero, and nothing in it may be taken
    // for a status.
    EXPECT_EQ(s.data, Bytes(512, 0));
    // The abort is reported once. This second read gives the real status sector, with the unlock
    // as the last action.
    s = status();
    EXPECT_EQ(s.error, 0);
    EXPECT_EQ(le16(s.data, 16), kUnlock);
    // Any code other than 0 will do here; the test does not tie the refusal to one particular
    // value.
    EXPECT_NE(le16(s.data, 14), 0);
    // The challenge is used up: its right answer no longer unlocks.
    EXPECT_EQ(sendUnlock(buildAnswer(challenge)).error, kAbort);
    // Checked again after the right answer, since a drive that kept the old challenge would be
    // unlocked by now.
    EXPECT_FALSE(drive->vendorUnlocked());
}

// The name of each case becomes the end of the test's name, so it must be unique and hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, SctWrongAnswer,
    ::testing::Values(WrongAnswer{"TheChallengeItself", [](const Bytes& c) { return c; }},
                      WrongAnswer{"OneBitOff",
                                  [](const Bytes& c) {
                                      Bytes a = buildAnswer(c);
                                      // Flips the lowest bit of the last byte and leaves the first
                                      // 255 right, so a comparison that stopped early would
                                      // wrongly accept this answer.
                                      a[255] ^= 0x01;
                                      return a;
                                  }},
                      WrongAnswer{"AnotherKey",
                                  [](const Bytes& c) {
                                      // The list gives 15 values for 16 bytes; the language sets
                                      // the last one to 0. The IV stays the right one, so the key
                                      // is what makes this answer wrong.
                                      const uint8_t key[16] = {1, 2,  3,  4,  5,  6,  7, 8,
                                                               9, 10, 11, 12, 13, 14, 15};
                                      return encipher(c, key, settings::kUnlockIv);
                                  }},
                      WrongAnswer{"AnotherIv",
                                  [](const Bytes& c) {
                                      const uint8_t iv[16] = {};
                                      return encipher(c, settings::kUnlockKey, iv);
                                  }}),
    [](const ::testing::TestParamInfo<WrongAnswer>& i) { return std::string(i.param.name); });

// A new request replaces the challenge before it, so the drive has one valid challenge at a time
// and an answer to an older one is refused.
TEST_F(SimulatedSct, OnlyTheLatestChallengeCounts) {
    const Bytes older = challengeOf(diagnosticSector());
    // Called for its effect on the drive: the returned sector, with the newer challenge, is
    // dropped on purpose.
    diagnosticSector();
    EXPECT_EQ(sendUnlock(buildAnswer(older)).error, kAbort);
    EXPECT_FALSE(drive->vendorUnlocked());
}

TEST_F(SimulatedSct, AnAnswerWithoutAChallengeIsRefused) {
    // The answer fits a challenge of 256 zero bytes. A drive that compared against an empty,
    // zero-filled challenge store would accept it, so the drive must know that no challenge was
    // handed out.
    EXPECT_EQ(sendUnlock(buildAnswer(Bytes(256, 0))).error, kAbort);
    EXPECT_FALSE(drive->vendorUnlocked());
}

TEST_F(SimulatedSct, ADriveWithItsOwnKeyWantsItsOwnAnswer) {
    simulated::DriveDescription d = vendorDrive(1);
    // The key is given as 32 hex digits, the first pair being byte 0. It must be set before
    // addAndOpen, which hands the description over.
    d.extra["unlock_key"] = "00112233445566778899aabbccddeeff";
    addAndOpen(d);
    Bytes challenge = challengeOf(diagnosticSector());
    // buildAnswer uses the usual key and not the one in the description, so its answer must fail
    // on this drive.
    EXPECT_EQ(sendUnlock(buildAnswer(challenge)).error, kAbort);
    EXPECT_FALSE(drive->vendorUnlocked());
    // A refused unlock makes the next status read abort. Reading it here uses that abort up before
    // the exchange starts again.
    status(); // the aborted one
    // The refused try used up the first challenge, so the second try needs a new one.
    challenge = challengeOf(diagnosticSector());
    // The same 16 bytes as the hex text in the description, in the same order.
    const uint8_t key[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                             0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
    EXPECT_EQ(sendUnlock(encipher(challenge, key, settings::kUnlockIv)).error, 0);
    EXPECT_TRUE(drive->vendorUnlocked());
}

TEST_F(SimulatedSct, FlashIdentificationIsAnAtaStringAtByte170) {
    // Writing the key selects the action; the data then comes from the answer log. The order
    // matters, as the log aborts when no action went before.
    ASSERT_EQ(writeKey(kFlashId, 0).error, 0);
    LogAccess a = answerLog();
    ASSERT_EQ(a.error, 0);
    EXPECT_EQ(flashText(a.data), "MT47F64G08KBXYA_MT47F64G08KBXYA");
    // The raw bytes show the swap that flashText undoes: the first character is the high byte of
    // the first word, at the odd offset.
    EXPECT_EQ(a.data[171], 'M');
    EXPECT_EQ(a.data[170], 'T');
    // The text field ends at byte 249, and 250 + 262 = 512, so this covers the whole rest of the
    // sector.
    EXPECT_EQ(slice(a.data, 250, 262), Bytes(262, 0));
}

TEST_F(SimulatedSct, AnEightyCharacterFlashTextFillsTheField) {
    simulated::DriveDescription d = vendorDrive(1);
    // 79 characters and a different last one make exactly 80. The Z shows whether the end of the
    // text is cut off or lands in the wrong byte.
    d.extra["flash_id"] = std::string(79, 'H') + "Z";
    addAndOpen(d);
    ASSERT_EQ(writeKey(kFlashId, 0).error, 0);
    const Bytes s = answerLog().data;
    // Characters 78 and 79 share the word at 170 + 78 = 248. Swapped, character 79 (Z) goes to
    // byte 248 and character 78 (H) to byte 249.
    EXPECT_EQ(s[248], 'Z'); // the last character, low byte of the last word
    EXPECT_EQ(s[249], 'H');
    // The text has no terminator of its own inside the field; the first byte after it must still
    // be zero.
    EXPECT_EQ(s[250], 0);
}

TEST_F(SimulatedSct, FormatDataOfTheDrive) {
    ASSERT_EQ(writeKey(kFormat, 0).error, 0);
    const Bytes f = answerLog().data;
    // The answer starts with the action and the function that were asked for, here kFormat and 0,
    // ahead of the format fields from byte 4 on.
    EXPECT_EQ(le16(f, 0), kFormat);
    EXPECT_EQ(le16(f, 2), 0);
    // 3 * 365 * 86400 = 94608000, in seconds and without a leap day.
    EXPECT_EQ(le32(f, 12), 94608000u); // three years
    // The capacity in sectors of 512 bytes: 120034123776 / 512 = 234441648.
    EXPECT_EQ(le32(f, 16), static_cast<uint32_t>(120034123776ull / 512));
    EXPECT_EQ(le16(f, 20), 512);
    EXPECT_EQ(le16(f, 22), 0);
}

TEST_F(SimulatedSct, FormatWriteNeedsTheUnlockAndIsKept) {
    // 508 bytes, because the action and the function take the first 4 of the 512 bytes of the key
    // sector.
    Bytes fields(508, 0);
    // The values run 1, 8, 15 and so on modulo 256. As 7 is odd, they repeat only after 256 bytes,
    // so data written at a shifted offset would not compare equal.
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i] = static_cast<uint8_t>(i * 7 + 1);
    LogAccess w = writeKey(kFormat, 2, fields);
    EXPECT_EQ(w.error, kAbort);
    ASSERT_EQ(writeKey(kFormat, 0).error, 0);
    // The abort alone does not prove that nothing was stored, so the format data is read back and
    // must differ from the refused fields.
    EXPECT_NE(slice(answerLog().data, 4, 508), fields);

    // Must come between the two writes: the same write that was refused above is now accepted, and
    // the unlock is what changed.
    unlock();
    EXPECT_EQ(writeKey(kFormat, 2, fields).error, 0);
    ASSERT_EQ(writeKey(kFormat, 0).error, 0);
    const Bytes f = answerLog().data;
    EXPECT_EQ(slice(f, 4, 508), fields);
    EXPECT_EQ(le16(f, 0), kFormat);
    // The function word reads 0 for the read action, not the 2 of the write. The first 4 bytes
    // describe the request and are not part of the stored fields.
    EXPECT_EQ(le16(f, 2), 0);
    // The unlock lasts: a second write is accepted too.
    EXPECT_EQ(writeKey(kFormat, 2).error, 0);
}

TEST_F(SimulatedSct, FormatDataFromTheDescription) {
    simulated::DriveDescription d = vendorDrive(1);
    // Values in extra are decimal text. 63072000 is 2 * 365 * 86400, two years against the three
    // of the default, so the default cannot pass for it.
    d.extra["format_life_seconds"] = "63072000";
    d.extra["sector_alignment"] = "1";
    addAndOpen(d);
    ASSERT_EQ(writeKey(kFormat, 0).error, 0);
    const Bytes f = answerLog().data;
    EXPECT_EQ(le32(f, 12), 63072000u);
    EXPECT_EQ(le16(f, 22), 1);
}

TEST_F(SimulatedSct, UnknownActionsAndFunctionsAreAborted) {
    struct Key {
        uint16_t action, function;
    };
    // The first two keys have an action the drive does not know; the other four pair a known
    // action with a function it does not offer.
    for (Key k : {Key{0xC004, 0}, Key{0x0001, 0}, Key{kDiagInfo, 1}, Key{kUnlock, 0},
                  Key{kFlashId, 2}, Key{kFormat, 1}}) {
        LogAccess w = writeKey(k.action, k.function);
        EXPECT_EQ(w.error, kAbort) << std::hex << k.action << "/" << k.function;
        // The answer log must abort too. Otherwise a host could read the answer of an earlier
        // action and take it for this one's.
        EXPECT_EQ(answerLog().error, kAbort) << "no answer after a refused action";
    }
    // The status describes the last key of the list, kFormat with function 1. Unlike a refused
    // unlock, these refusals do not abort the next status read.
    EXPECT_EQ(le16(status().data, 14), 0x0001); // invalid function code of C003h
}

TEST_F(SimulatedSct, AnswerLogWithoutAnActionIsAborted) {
    EXPECT_EQ(answerLog().error, kAbort);
}

TEST_F(SimulatedSct, WriteLogToAnotherLogOrWithoutDataIsAborted) {
    // The signature in the LBA registers is right and the log address is wrong: keys go to
    // kStatusLog, and kAnswerLog is for reading.
    EXPECT_EQ(writeSector(Bytes(512, 0), kSmartLbaMid, kSmartLbaHigh, kAnswerLog).error, kAbort);
    // The registers ask for one sector to the right log, but the frame built below carries no
    // data. The header and the frame are both made with a data length of 0.
    const TaskFile t{kSmartWriteLog, 1, kStatusLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart};
    Bytes frame = ataFrame(ataHeader(t, 0, 0), 0);
    // One buffer serves as input and output, so the registers after the command replace those that
    // were sent.
    Answer a = control(h, IOCTL_ATA_PASS_THROUGH, frame.data(), static_cast<DWORD>(frame.size()),
                       frame.data(), static_cast<DWORD>(frame.size()));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(headerOf(frame).CurrentTaskFile[TaskError], kAbort);
}

TEST_F(SimulatedSct, VendorB0WithoutTheSmartSignatureIsNotAnSctAccess) {
    Bytes sector(512, 0);
    // Byte 1 is the high byte of the little-endian action word, so this is a good key for action
    // C000h. Just the registers of the write are different.
    sector[1] = 0xC0;
    EXPECT_EQ(writeSector(sector, 0x98, 0x00, 0xAA).error, kAbort);
    EXPECT_EQ(answerLog().error, kAbort); // no diagnostic request was made
}

TEST_F(SimulatedSct, AForeignDriveAbortsEveryVendorAction) {
    // The drive added here takes the place of the fixture's vendor drive for the helpers called
    // below.
    addAndOpen(sampleDrive(1)); // no vendor actions
    for (uint16_t action : {kDiagInfo, kFlashId, kFormat}) {
        LogAccess w = writeKey(action, 0);
        EXPECT_EQ(w.error, kAbort) << std::hex << action;
        EXPECT_EQ(answerLog().error, kAbort);
    }
    // No challenge can be had from this drive, so any 256 bytes serve as the answer; the action
    // itself is refused.
    EXPECT_EQ(sendUnlock(Bytes(256, 0)).error, kAbort);
    EXPECT_FALSE(drive->vendorUnlocked());
    // The SCT status itself is standard and still answers.
    LogAccess s = status();
    EXPECT_EQ(s.error, 0);
    // The word at byte 0 is the format version of the SCT status, here 3.
    EXPECT_EQ(le16(s.data, 0), 3);
}

TEST_F(SimulatedSct, ADriveWithAnotherSignature) {
    simulated::DriveDescription d = vendorDrive(1);
    d.extra["vendor_signature"] = "000102030405060708090a0b0c0d0e0f";
    addAndOpen(d);
    const Bytes diag = diagnosticSector();
    // The hex text counts up from 00 to 0f, so byte 240 + i must hold i. A reversed or shifted
    // signature would fail at once.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(diag[240 + i], i);
}

// The same exchange through SAT ATA PASS-THROUGH(16): the key sector goes
// out, the answer comes back, and a refusal is a CHECK CONDITION.
class SimulatedSctSat : public SimulatedSct {
protected:
    // frame goes in as the bare payload, at most 512 bytes or empty, and comes back as the whole
    // SCSI frame: a 44-byte header and then the data. It therefore cannot be passed in again as a
    // payload.
    Answer sat(const TaskFile& t, bool toDrive, Bytes& frame) {
        const Bytes cdb =
            toDrive ? sat16(kPioOutByte1, kPioOutByte2, t) : sat16(kPioInByte1, kPioInByte2, t);
        SCSI_PASS_THROUGH hdr =
            scsiHeader(cdb, toDrive ? SCSI_IOCTL_DATA_OUT : SCSI_IOCTL_DATA_IN, 512);
        Bytes f = scsiFrame(hdr, 512);
        // The data area starts at byte 44, right behind the header. For a read frame is empty and
        // nothing is copied.
        std::copy(frame.begin(), frame.end(), f.begin() + 44);
        // The lengths follow the direction: 44 + 512 = 556 bytes go in and 44 come back when
        // writing, and the other way round when reading.
        Answer a = control(h, IOCTL_SCSI_PASS_THROUGH, f.data(),
                           static_cast<DWORD>(toDrive ? f.size() : 44), f.data(),
                           static_cast<DWORD>(toDrive ? 44 : f.size()));
        frame = f;
        return a;
    }
};

TEST_F(SimulatedSctSat, DiagnosticExchangeAndARefusedUnlock) {
    Bytes key(512, 0);
    // The action word is C000h, low byte first; the function word stays 0.
    key[1] = 0xC0;
    Answer a =
        sat({kSmartWriteLog, 1, kStatusLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}, true, key);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(scsiHeaderOf(key).ScsiStatus, SCSISTAT_GOOD);
    Bytes answer;
    a = sat({kSmartReadLog, 1, kAnswerLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}, false, answer);
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(scsiHeaderOf(answer).ScsiStatus, SCSISTAT_GOOD);
    // Offsets into the sector are moved by the 44 bytes of the header, so the text at byte 16 is
    // found at byte 60.
    EXPECT_EQ(slice(answer, 44 + 16, 8), Bytes({'2', 'S', 'I', 'M', '0', '0', '0', '1'}));

    Bytes unlockSector(512, 0);
    // Action C001h with function 1, both low byte first. The answer in the second half stays zero,
    // which is wrong for the challenge just read.
    unlockSector[0] = 0x01;
    unlockSector[1] = 0xC0;
    unlockSector[2] = 0x01;
    a = sat({kSmartWriteLog, 1, kStatusLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}, true,
            unlockSector);
    ASSERT_TRUE(a.ok); // the request itself goes through
    EXPECT_EQ(scsiHeaderOf(unlockSector).ScsiStatus, SCSISTAT_CHECK_CONDITION);
    EXPECT_FALSE(drive->vendorUnlocked());
}

TEST_F(SimulatedSctSat, TheRightAnswerUnlocksThroughSatToo) {
    Bytes key(512, 0);
    key[1] = 0xC0;
    ASSERT_TRUE(
        sat({kSmartWriteLog, 1, kStatusLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}, true, key).ok);
    Bytes answer;
    ASSERT_TRUE(
        sat({kSmartReadLog, 1, kAnswerLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}, false, answer)
            .ok);
    Bytes unlockSector(512, 0);
    unlockSector[0] = 0x01;
    unlockSector[1] = 0xC0;
    unlockSector[2] = 0x01;
    // The challenge is the second half of the diagnostic sector, so it starts at 44 + 256 = 300 in
    // the returned frame.
    const Bytes response = buildAnswer(slice(answer, 44 + 256, 256));
    // The answer takes bytes 256 to 511 of the key sector, the same place the challenge had in the
    // diagnostic sector.
    std::copy(response.begin(), response.end(), unlockSector.begin() + 256);
    ASSERT_TRUE(sat({kSmartWriteLog, 1, kStatusLog, kSmartLbaMid, kSmartLbaHigh, 0, kSmart}, true,
                    unlockSector)
                    .ok);
    EXPECT_EQ(scsiHeaderOf(unlockSector).ScsiStatus, SCSISTAT_GOOD);
    EXPECT_TRUE(drive->vendorUnlocked());
}

} // namespace
