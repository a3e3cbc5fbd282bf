#include "ui/ZentriaUpdateQuestions.h"

namespace zentriaquestions {

namespace {

struct Needle {
    bool inModel; // else in the config ID
    const char* text;
};

// The drives of the release candidate, tested in this order.
constexpr Needle kReleaseCandidate[] = {
    {true, "TORMEL4"}, {false, "E1642"}, {false, "E1682"}, {false, "E1684"}, {false, "E1688"},
};

// The families whose update wipes the drive.
constexpr Needle kDataLoss[] = {{true, "PELDON"}, {true, "GRISEN"}};

template <size_t N>
bool AnyHit(const Needle (&needles)[N], const QString& model, const QString& configId) {
    for (const Needle& needle : needles) {
        const QString& hay = needle.inModel ? model : configId;
        if (hay.contains(QLatin1String(needle.text), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

Questions For(const QString& model, const QString& configId) {
    return {AnyHit(kDataLoss, model, configId), AnyHit(kReleaseCandidate, model, configId)};
}

} // namespace zentriaquestions
