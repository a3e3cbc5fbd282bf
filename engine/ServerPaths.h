// The layout of the firmware server's URLs: the base
// "http://<host>[:<port>]/support/firmware/<token>/", a folder ending in "/"
// and the image's file name; no query, no fragment. The URLs carry the access
// token: they are never written to the device log or shown.
#pragma once

#include <QString>

#include <cstdint>

namespace serverpaths {

QString ServerBase(const QString& host, uint16_t port);

// Base + folder + name. The folder and the name come from a typed text or a
// drive's fields: characters that would start a query or a fragment, or name
// another folder, are percent-encoded (a folder keeps its "/").
QString DownloadUrl(const QString& base, const QString& folder, const QString& name);

// A folder typed in test mode: the text followed by "/".
QString TypedFolder(const QString& typed);

} // namespace serverpaths
