// The drive table's readers: GetDrives and GetDriveInfo over their whole
// table of answers, GetSmartData and the life of the SMART copies.
#include "EngineHarness.h"

#include "engine/SmartDataStore.h"

#include <array>
#include <cstring>

using namespace enginetest;

namespace {

// Each byte is the seed plus its index, wrapping at 256: Pattern(0x80) starts at 0x80 and reaches
// 0x00 at index 128. Two different seeds differ at every index, so a memcmp can't mistake one
// array for another.
std::array<uint8_t, 512> Pattern(uint8_t seed) {
    std::array<uint8_t, 512> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(seed + i);
    return bytes;
}

// The same n gives the same record again, so tests publish one call's result and compare against a
// second call's. The serial, path, model, vendorWordA and identify bytes vary with n, which
// exposes a reader that answers with the wrong record. smartData is left alone, because SMART data
// enters through StoreSmartData.
DriveRecord FullRecord(int n) {
    DriveRecord record =
        MakeRecord(n, QString("SER%1").arg(n), QString("5-a1-b2-c3 00000000%1").arg(n));
    record.model = QString("MODEL %1").arg(n);
    record.capacityText = "120GB";
    record.firmware = "2.10";
    record.oui = "a1b2c3";
    record.biosVersion = "1.2.3";
    // Copies the eight characters without the terminating zero.
    std::memcpy(record.configId, "2ABCDEFG", 8);
    record.vendorWordA = 0x11223344u + n;
    record.vendorWordB = 0x55667788u;
    std::strcpy(record.dieSizeText, "Die Size: 64Gb");
    record.capacityLow = 4070006784u;
    record.isBootDrive = n == 0;
    record.hasBios = true;
    record.transport = 2;
    record.controllerGeneration = 2;
    const auto identify = Pattern(static_cast<uint8_t>(n));
    std::memcpy(record.identify, identify.data(), identify.size());
    return record;
}

// smartData is left out because GetDrives and GetDriveInfo keep the caller's pointer, which their
// tests check separately. A new DriveRecord field needs a line here and a value in FullRecord, or
// a reader that drops it goes unnoticed.
void ExpectSameExceptSmartData(const DriveRecord& a, const DriveRecord& b) {
    EXPECT_EQ(a.path, b.path);
    EXPECT_EQ(a.displayName, b.displayName);
    EXPECT_EQ(a.driveNumber, b.driveNumber);
    EXPECT_EQ(a.controllerGeneration, b.controllerGeneration);
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.wwnText, b.wwnText);
    EXPECT_EQ(a.capacityText, b.capacityText);
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.firmware, b.firmware);
    EXPECT_EQ(a.oui, b.oui);
    EXPECT_EQ(a.biosVersion, b.biosVersion);
    EXPECT_EQ(0, std::memcmp(a.configId, b.configId, sizeof a.configId));
    EXPECT_EQ(a.vendorWordA, b.vendorWordA);
    EXPECT_EQ(a.vendorWordB, b.vendorWordB);
    // The whole array is compared, so bytes behind the text's terminator count as well.
    EXPECT_EQ(0, std::memcmp(a.dieSizeText, b.dieSizeText, sizeof a.dieSizeText));
    EXPECT_EQ(a.capacityLow, b.capacityLow);
    EXPECT_EQ(a.unformattedFlag, b.unformattedFlag);
    EXPECT_EQ(a.isBootDrive, b.isBootDrive);
    EXPECT_EQ(a.hasBios, b.hasBios);
    EXPECT_EQ(a.transport, b.transport);
    EXPECT_EQ(a.platformType, b.platformType);
    EXPECT_EQ(0, std::memcmp(a.identify, b.identify, sizeof a.identify));
}

class DriveTableTest : public EngineTest {
protected:
    void SetUp() override {
        // The base installs the virtual clock, which has to be in place before the engine is made.
        // Nothing is published here, so each test starts with an empty table.
        EngineTest::SetUp();
        MakeEngine();
    }
    // A non-null address that the engine can't have produced. It is compared and not read through,
    // so finding it again proves that the reader left the field alone.
    const uint8_t* sentinel = reinterpret_cast<const uint8_t*>(&sentinelByte);
    uint8_t sentinelByte = 0;
};

TEST_F(DriveTableTest, GetDrivesWithNoRecordsRefusesAndLeavesCount) {
    DriveRecord out[2];
    // An empty table would give 0, so a count that is still 5 shows that the refusal wrote
    // nothing.
    int count = 5;
    EXPECT_EQ(engine->GetDrives(out, &count), -1);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(engine->GetDrives(nullptr, &count), -1);
    EXPECT_EQ(count, 5);
}

// One row of the answer table: countIn is the room the caller claims, withArray whether an array
// is passed at all. The answer is 1 when the two published records don't fit and 0 when they were
// copied.
struct GetDrivesCase {
    int countIn;
    bool withArray;
    int answer;
    bool copies;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a failing row, so it
// has to stay in the namespace of GetDrivesCase.
void PrintTo(const GetDrivesCase& c, std::ostream* os) {
    *os << "count " << c.countIn << (c.withArray ? " with array" : " without array");
}

class GetDrivesTest : public DriveTableTest, public ::testing::WithParamInterface<GetDrivesCase> {};

TEST_P(GetDrivesTest, AnswersAndCopiesByTheRoomGiven) {
    const GetDrivesCase c = GetParam();
    Publish({FullRecord(0), FullRecord(1)});
    // Five slots match the largest countIn of the rows; a row with more room needs a larger array.
    DriveRecord out[5];
    for (DriveRecord& record : out)
        record.smartData = sentinel;
    int count = c.countIn;
    EXPECT_EQ(engine->GetDrives(c.withArray ? out : nullptr, &count), c.answer);
    // The count comes back as the table's size whatever went in: 0, 1 and 5 all become 2. A caller
    // can therefore ask first and allocate afterwards.
    EXPECT_EQ(count, 2);
    // Copying is all or nothing: with room for one of the two records, even out[0] stays empty.
    for (int i = 0; i < 2; ++i) {
        if (c.copies)
            ExpectSameExceptSmartData(out[i], FullRecord(i));
        else
            EXPECT_TRUE(out[i].path.isEmpty()) << "nothing copied";
        EXPECT_EQ(out[i].smartData, sentinel) << "the caller's pointer is kept";
    }
    // With room for five, the slot behind the second record is still untouched.
    EXPECT_TRUE(out[2].path.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Room, GetDrivesTest,
                         ::testing::Values(GetDrivesCase{0, false, 1, false},
                                           GetDrivesCase{0, true, 1, false},
                                           GetDrivesCase{1, true, 1, false},
                                           GetDrivesCase{2, true, 0, true},
                                           GetDrivesCase{5, true, 0, true}));

TEST_F(DriveTableTest, GetDriveInfoAnswersOnlyForValidIndexes) {
    Publish({FullRecord(0), FullRecord(1)});
    // Both edges of a two-record table are tried, -1 and 2, and then indexes far beyond it.
    for (int index : {-1, 2, 3, 64, 1000}) {
        DriveRecord out;
        EXPECT_EQ(engine->GetDriveInfo(&out, index), -1) << index;
        EXPECT_TRUE(out.path.isEmpty()) << index;
    }
    for (int index : {0, 1}) {
        DriveRecord out;
        out.smartData = sentinel;
        EXPECT_EQ(engine->GetDriveInfo(&out, index), 0);
        ExpectSameExceptSmartData(out, FullRecord(index));
        EXPECT_EQ(out.smartData, sentinel);
    }
}

TEST_F(DriveTableTest, ASmallerTableMakesTheOldLastIndexInvalid) {
    Publish({FullRecord(0), FullRecord(1), FullRecord(2)});
    // The index is a position in the table and not a drive number: drive 2 moves from index 2 to
    // index 1, so index 1 now answers with SER2.
    Publish({FullRecord(0), FullRecord(2)});
    DriveRecord out;
    EXPECT_EQ(engine->GetDriveInfo(&out, 2), -1);
    EXPECT_EQ(engine->GetDriveInfo(&out, 1), 0);
    EXPECT_EQ(out.serial, "SER2");
}

TEST_F(DriveTableTest, PublishKeepsAtMostTheTableSize) {
    std::vector<DriveRecord> many;
    // The loop has to make more records than kDriveTableSize for the cut to show. Drive numbers
    // repeat from 0 to 14, while the serials stay distinct.
    for (int i = 0; i < 70; ++i)
        many.push_back(MakeRecord(i % 15, QString("S%1").arg(i), "5-a1-b2-c3 000000001"));
    Publish(many);
    int count = 0;
    EXPECT_EQ(engine->GetDrives(nullptr, &count), 1);
    EXPECT_EQ(count, QCDevice::kDriveTableSize);
}

TEST_F(DriveTableTest, GetIdentifyDataCopiesTheEnginesRecord) {
    Publish({FullRecord(0), FullRecord(1)});
    uint8_t out[512] = {};
    EXPECT_EQ(engine->GetIdentifyData(1, out), 0);
    EXPECT_EQ(0, std::memcmp(out, FullRecord(1).identify, 512));
    EXPECT_EQ(engine->GetIdentifyData(2, out), -1);
}

TEST_F(DriveTableTest, GetSmartDataIsNullForADriveNeverRead) {
    Publish({FullRecord(0), FullRecord(1)});
    // Cleared first, so the 2 expected below, FullRecord's generation, can only come from the
    // GetSmartData call.
    smartControllerGeneration = 0;
    EXPECT_EQ(engine->GetSmartData(0), nullptr);
    EXPECT_EQ(smartControllerGeneration, 2) << "the generation is left even without data";
    EXPECT_EQ(engine->GetSmartData(1), nullptr);
    EXPECT_EQ(engine->GetSmartData(2), nullptr);
}

TEST_F(DriveTableTest, SmartDataHandedOutStaysValidAfterANewReadAndAScan) {
    DriveRecord first = FullRecord(0);
    // Differs from the 2 of the other record, so the generation read back shows which drive
    // GetSmartData answered for.
    first.controllerGeneration = 1;
    Publish({first, FullRecord(1)});
    const auto a = Pattern(0x10);
    const auto b = Pattern(0x80);
    ASSERT_TRUE(engine->StoreSmartData(0, a.data()));
    // Index 2 is one past the two published records, so the store is refused.
    EXPECT_FALSE(engine->StoreSmartData(2, a.data()));

    smartControllerGeneration = 0;
    const uint8_t* handedOut = engine->GetSmartData(0);
    ASSERT_NE(handedOut, nullptr);
    EXPECT_EQ(smartControllerGeneration, 1);
    EXPECT_EQ(0, std::memcmp(handedOut, a.data(), 512));
    EXPECT_EQ(engine->GetSmartData(1), nullptr);

    // The second read gives the record a new copy. The first one was handed out by GetSmartData
    // and has to outlive its replacement, since a caller may still be reading it.
    ASSERT_TRUE(engine->StoreSmartData(0, b.data()));
    const uint8_t* newer = engine->GetSmartData(0);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(0, std::memcmp(newer, b.data(), 512));
    EXPECT_EQ(0, std::memcmp(handedOut, a.data(), 512)) << "the older copy is still readable";

    // A new table drops the records' link to their SMART data, but both pointers handed out
    // earlier must keep their bytes.
    Publish({FullRecord(0), FullRecord(1)});
    EXPECT_EQ(engine->GetSmartData(0), nullptr) << "a scan clears the records' data";
    EXPECT_EQ(0, std::memcmp(handedOut, a.data(), 512));
    EXPECT_EQ(0, std::memcmp(newer, b.data(), 512));

    DriveRecord copy;
    EXPECT_EQ(engine->GetDriveInfo(&copy, 0), 0);
    EXPECT_EQ(copy.smartData, nullptr);
}

TEST(SmartDataStoreTest, KeepsOneLiveCopyPerRecordPlusTheHandedOutOnes) {
    SmartDataStore store;
    const auto bytes = Pattern(1);
    const uint8_t* current = store.Add(bytes.data());
    // Reads that nobody looked at replace each other.
    for (int i = 0; i < 10; ++i) {
        // The new copy is added before the old one is released, so the count goes from 1 to 2 and
        // back to 1 in each round.
        const uint8_t* next = store.Add(bytes.data());
        store.Release(current);
        current = next;
    }
    EXPECT_EQ(store.Count(), 1);

    // From here on Release must leave this copy in place, which is why the count below is 2: the
    // handed-out copy and the new one.
    store.MarkHandedOut(current);
    const uint8_t* next = store.Add(Pattern(2).data());
    store.Release(current);
    EXPECT_EQ(store.Count(), 2);
    EXPECT_EQ(0, std::memcmp(current, bytes.data(), 512));
    // This copy was not marked as handed out, so its release frees it and the marked one remains.
    store.Release(next);
    EXPECT_EQ(store.Count(), 1);
    store.Release(nullptr);
    store.Release(bytes.data()); // not the store's: ignored
    EXPECT_EQ(store.Count(), 1);
}

} // namespace
