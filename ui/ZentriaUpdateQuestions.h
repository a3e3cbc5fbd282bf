// Which questions a Zentria-platform firmware update asks first, from the
// selected drive's model and config ID.
#pragma once

#include <QString>

namespace zentriaquestions {

struct Questions {
    bool dataLoss;      // the "Firmware Update" data-loss question
    bool releaseNotice; // the release notice, then the "Important Note" question
};

// Every substring test ignores case.
Questions For(const QString& model, const QString& configId);

} // namespace zentriaquestions
