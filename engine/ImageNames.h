// The names and server folders of the images that the download requests ask
// for, worked out from a drive's record. Pure functions: no engine state.
#pragma once

#include "engine/DriveRecord.h"

#include <QString>

namespace imagenames {

// The server folders (each ends in "/").
inline constexpr char kReleaseFolder[] = "release/";
inline constexpr char kFirmware206Folder[] = "FW_2_06/";
inline constexpr char kPeldonFolder[] = "peldon113/";
inline constexpr char kTormelFolder[] = "tormel4_1_4/";

// The record's config ID as text: its bytes up to the first zero byte, at
// most eight.
QString ConfigIdText(const DriveRecord& record);

// True when revision orders before literal: its Latin-1 bytes, compared one
// by one as unsigned values, are smaller at the first byte that differs, or
// it is the shorter text and the rest agrees.
bool RevisionOrdersBefore(const QString& revision, const char* literal);

// Zentria-platform drives that take their image unchanged: the model names a
// TORMEL4, or the config ID is one of the special ones.
bool IsSpecialZentriaDrive(const DriveRecord& record);
QString ZentriaImageName(const DriveRecord& record);
// The folder outside test mode.
QString ZentriaFolder(const DriveRecord& record);

// The BIOS image's name; empty when no rule matches.
QString BiosImageName(const DriveRecord& record);

} // namespace imagenames
