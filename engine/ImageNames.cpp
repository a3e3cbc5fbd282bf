// Image names and folders by the rules of the maker's firmware server.
#include "engine/ImageNames.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace imagenames {

namespace {

constexpr int kConfigIdBytes = sizeof(DriveRecord::configId);
constexpr int kZentriaNameLength = 5;

bool Contains(const QString& text, const char* part) {
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

// Config IDs of the special Zentria-platform drives, tested in this order.
constexpr const char* kSpecialConfigIds[] = {"E1642", "E1682", "E1684", "E1688"};
constexpr char kSpecialModel[] = "TORMEL4";

// Any revision starting with these four characters takes this one image.
constexpr char kSharedImageRevision[] = "1363";
constexpr char kSharedImageName[] = "E0688";

// Models and revisions whose image lies in the PELDON 1.13 folder.
struct ModelRevisionPair {
    const char* model;
    const char* revision;
};
constexpr ModelRevisionPair kPeldonPairs[] = {{"PELDON", "1.13"}, {"GRISEN", "3.12"}};

// BIOS families named by the model alone, the first match deciding.
struct FamilyImage {
    const char* model;
    const char* name;
};
constexpr FamilyImage kBiosFamilies[] = {{"MERIN", "merin_bios.bin"},
                                         {"DUVEK3", "duvek3_bios.bin"}};

// BIOS IDs that a BIOS version text may contain; a later match replaces an
// earlier one.
constexpr const char* kBiosIds[] = {"1021", "1041", "1044", "1084", "1221",
                                    "1121", "1141", "1144", "1184"};

// For a drive that reported no BIOS version: the model decides, each match
// replacing the name set before.
struct ModelImage {
    const char* model;
    const char* alsoContains; // null: the model alone
    const char* name;
};
constexpr ModelImage kBiosModels[] = {
    {"VESTRALIN3", nullptr, "KYT1021.bin"}, {"VESTRALIN3 X2", nullptr, "KYT1041.bin"},
    {"Q-FRAME R4", "84", "KYT1044.bin"},    {"Q-FRAME R4", "88", "KYT1084.bin"},
    {"CACHE-KQMX", nullptr, "KYT1221.bin"},
};

} // namespace

QString ConfigIdText(const DriveRecord& record) {
    const char* bytes = record.configId;
    int length = 0;
    while (length < kConfigIdBytes && bytes[length] != '\0')
        ++length;
    return QString::fromLatin1(bytes, length);
}

bool RevisionOrdersBefore(const QString& revision, const char* literal) {
    const QByteArray bytes = revision.toLatin1();
    const size_t literalLength = std::strlen(literal);
    const size_t common = std::min(static_cast<size_t>(bytes.size()), literalLength);
    for (size_t i = 0; i < common; ++i) {
        const auto a = static_cast<unsigned char>(bytes[static_cast<int>(i)]);
        const auto b = static_cast<unsigned char>(literal[i]);
        if (a != b)
            return a < b;
    }
    return static_cast<size_t>(bytes.size()) < literalLength;
}

bool IsSpecialZentriaDrive(const DriveRecord& record) {
    if (Contains(record.model, kSpecialModel))
        return true;
    const QString configId = ConfigIdText(record);
    for (const char* special : kSpecialConfigIds)
        if (Contains(configId, special))
            return true;
    return false;
}

QString ZentriaImageName(const DriveRecord& record) {
    QString name = record.configId[0] == 'E' ? ConfigIdText(record).left(kZentriaNameLength)
                                             : record.firmware.left(kZentriaNameLength);
    if (Contains(record.model, "S2"))
        name += '2';
    if (record.firmware.startsWith(QLatin1String(kSharedImageRevision)))
        name = QLatin1String(kSharedImageName);
    return name;
}

QString ZentriaFolder(const DriveRecord& record) {
    if (record.firmware.startsWith('E'))
        return QLatin1String(kPeldonFolder);
    for (const ModelRevisionPair& pair : kPeldonPairs)
        if (Contains(record.model, pair.model) && Contains(record.firmware, pair.revision))
            return QLatin1String(kPeldonFolder);
    if (IsSpecialZentriaDrive(record))
        return QLatin1String(kTormelFolder);
    return QLatin1String(kReleaseFolder);
}

QString BiosImageName(const DriveRecord& record) {
    for (const FamilyImage& family : kBiosFamilies)
        if (Contains(record.model, family.model))
            return QLatin1String(family.name);
    QString name;
    if (!record.biosVersion.isEmpty()) {
        for (const char* id : kBiosIds)
            if (Contains(record.biosVersion, id))
                name = QStringLiteral("KYT%1.bin").arg(QLatin1String(id));
        return name;
    }
    for (const ModelImage& rule : kBiosModels)
        if (Contains(record.model, rule.model) &&
            (!rule.alsoContains || Contains(record.model, rule.alsoContains)))
            name = QLatin1String(rule.name);
    return name;
}

} // namespace imagenames
