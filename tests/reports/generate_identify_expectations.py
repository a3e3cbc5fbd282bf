#!/usr/bin/env python3
"""Rebuilds the IDENTIFY report's table and a sample report from the report's
written layout, independently of the C++ code, and writes them as data for
the C++ tests (IdentifyExpected.inc beside this script).

    generate_identify_expectations.py           rewrite IdentifyExpected.inc
    generate_identify_expectations.py --check   exit 1 when it is out of date

The layout below is the word-by-word description of the report: for each
group its heading (word, requirement mark, label, number of values) and then
its rows. Row entries:
    F "15 0 = ATA device"     bit row: letter (F/V/X or none) and its text
    text F "15:8 80h"         explanation row
    high byte F "..."         byte row (high or low byte of the word)
    F words 10-19             value row reading those words
    string of 20 characters   ATA string row
    world-wide name           the world-wide-name row
The column rules, counted from 0 in the row's format text:
    heading   "Word", blank, word number right-aligned in 3 columns (at least
              two digits), ": ", 3-character mark, two blanks, values from
              column 15 ("%04xh" each, one blank apart), label from column 33
              (35 for word 220)
    value     letter in column 11, values from column 15
    bit/byte  letter in column 11, "%15sb" / "%02xh" in columns 15-19, the
              bit specification ending in column 36 (column 47 once the bit
              field is filled), one blank, the label
    text      letter in column 11; a leading bit specification ends in
              column 36; any other explanation starts where the label of the
              group's last row with a bit specification started (column 38
              when there is none)
Python's own printf-style % operator fills the sample report, so the C++
builder's substitution is checked against printf semantics.
"""

import os
import re
import sys

HEAD = [
    "<IDENTIFY DEVICE DATA>",
    "    Note:  All references are to ACS-2 Specification",
    "    Legend:  F/V/X   - Fixed/variable/undefined Content",
    "            (O)/(M)  - Mandatory/optional requirement",
    "",
    "",
]

# The two group separators that hold 29 blanks instead of nothing.
BLANK_SEPARATORS = {81: " " * 29, 93: " " * 29}

# Value rows whose values are two blanks apart.
WIDE_VALUE_ROWS = {100, 112}

# The heading whose single value has no letter h, and the one whose label
# starts two columns further right.
PLAIN_HEX_HEADING = 50
LABEL_COLUMN = 33
LABEL_COLUMN_EXCEPTIONS = {220: 35}

TOTALS = {"RowText": 196, "RowWords": 106, "RowBits": 271, "RowString": 5,
          "RowByte": 11, "RowWwn": 1}

LAYOUT = r"""
- Word 0, mark "(M)", "General configuration": F "15 0 = ATA device"; X "14:8 Retired"; F "7:6 Obsolete"; X "5:3 Retired"; V "2 Response incomplete"; X "1 Retired"; "0 Reserved".
- Word 1, no mark, "Obsolete".
- Word 2, mark "(O)", "Specific configuration".
- Word 3, mark "(X)", "Obsolete".
- Word 4, mark "(X)", "Retired", 2 values.
- Word 6, mark "(X)", "Obsolete".
- Word 7, no mark, "Reserved for assignment by the CompactFlashTM Association", 2 values.
- Word 9, mark "(X)", "Retired".
- Word 10, mark "(M)", "Serial number (20 ASCII characters)", no values: F words 10-19; string of 20 characters.
- Word 20, mark " X ", "Retired", 2 values.
- Word 22, mark " X ", "Obsolete".
- Word 23, mark "(M)", "Firmware revision (8 ASCII characters)", no values: F words 23-26; string of 8 characters.
- Word 27, mark "(M)", "Model number (40 ASCII characters)", no values: F words 27-36; words 37-46; string of 40 characters.
- Word 47, mark "(M)", no label: text F "15:8 80h"; text F "7:0 00h     = Reserved"; text "01h-FFh = Maximum number of logical sectors that shall be transferred per DRQ data block on READ/WRITE MULTIPLE commands".
- Word 48, mark "(0)", "Trusted Computing feature set options": text F "15 Shall be cleared to zero"; text F "14 Shall be set to zero"; text "13:1 Reserved for the Trusted Computing Group"; text F "0 1=Trusted Computing feature set is supported".
- Word 49, mark "(M)", "Capabilities": text F "15:14 Reserved for the IDENTIFY PACKET DEVICE command."; F "13 1 = Standby timer values as specified in this standard are supported"; text "0 = Standby timer values shall be managed by the device"; F "12 Reserved for the IDENTIFY PACKET DEVICE command."; F "11 1 = IORDY supported"; text "0 = IORDY may be supported"; F "10 1 = IORDY may be disabled"; F "9 1 = LBA supported"; F "8 1 = DMA supported"; X "7:0 Retired".
- Word 50, mark "(M)", "Capabilities": F "15 Shall be cleared to zero."; F "14 Shall be set to one."; F "13:2  Reserved."; X "1 Obsolete"; F "0 Shall be set to one to indicate a device specific Standby timer value".
- Word 51, mark " X ", "Obsolete", 2 values.
- Word 53, mark "(M)", no label: F "15:3  Reserved"; F "2  1 = the fields reported in word 88 are valid"; text "0 = the fields reported in word 88 are not valid"; F "1  1 = the fields reported in words (70:64) are valid"; text "0 = the fields reported in words (70:64) are not valid"; X "0  Obsolete".
- Word 54, no mark, "Obsolete", no values: X words 54-57.
- Word 59, mark "(M)", no label: F "15:9 Reserved"; V "8 1 = Multiple sector setting is valid"; low byte V "7:0 xxh = Current setting for number of logical sectors that shall be transferred per DRQ data block on READ/WRITE Multiple commands".
- Word 60, mark "(M)", "Total number of user addressable logical sectors (DWord)", 2 values.
- Word 62, mark " X ", "Obsolete".
- Word 63, mark "(M)", no label: F "15-11 Reserved"; V "10 1 = Multiword DMA mode 2 is selected"; text "0 = Multiword DMA mode 2 is not selected"; V "9 1 = Multiword DMA mode 1 is selected"; text "0 = Multiword DMA mode 1 is not selected"; V "8 1 = Multiword DMA mode 0 is selected"; text "0 = Multiword DMA mode 0 is not selected"; F "7:3 Reserved"; F "2 1 = Multiword DMA mode 2 and below are supported"; F "1 1 = Multiword DMA mode 1 and below are supported"; F "0 1 = Multiword DMA mode 0 is supported".
- Word 64, mark "(M)", no label: text F "15:8  Reserved"; text F "7:0  PIO modes supported".
- Word 65, mark "(M)", "Minimum Multiword DMA transfer cycle time per word": text F "15:0  Cycle time in nanoseconds".
- Word 66, mark "(M)", "Manufacturer's recommended Multiword DMA cycle time": text F "15:0  Cycle time in nanoseconds".
- Word 67, mark "(M)", "Minimum PIO transfer cycle time without flow control": text F "15:0  Cycle time in nanoseconds".
- Word 68, mark "(M)", "Minimum PIO transfer cycle time with IORDY flow control": text F "15:0  Cycle time in nanoseconds".
- Word 69, mark "(O)", "Additional Supported": F "15 1 = CFast Specification Support"; F "14 1 = Deterministic read after TRIM is supported"; F "13 1 = Long Physical Sector Alignment Error Reporting Control is supported"; F "12 1 = DEVICE CONFIGURATION IDENTIFY DMA and"; text "DEVICE CONFIGURATION SET DMA are supported"; F "11 1 = READ BUFFER DMA is supported"; F "10 1 = WRITE BUFFER DMA is supported"; F "9 1 = SET MAX SET PASSWORD DMA and"; text "SET MAX UNLOCK DMA are supported"; F "8 1 = DOWNLOAD MICROCODE DMA is supported"; F "7:0 Reserved".
- Word 70, mark " X ", "Reserved".
- Word 71, no mark, "Reserved for IDENTIFY PACKET DEVICE command.", no values: words 71-74.
- Word 75, mark "(O)", "Queue depth": "15:5 Reserved"; F "4:0 Maximum queue depth - 1".
- Word 76, mark "(O)", "Serial ATA capabilities": "15:13 Reserved"; F "12 Supports Native Command Queuing priority information"; F "11 Supports Unload while NCQ commands outstanding"; F "10 Supports Phy event counters"; F "9 Supports receipt of host initiated power management requests"; F "8 Supports native command queuing"; "7:4 Reserved for Serial ATA"; F "3 1 = Supports Serial ATA Gen-3 speed (6.0Gbps)"; F "2 1 = Supports Serial ATA Gen-2 speed (3.0Gbps)"; F "1 1 = Supports Serial ATA Gen-1 speed (1.5Gbps)"; F "0 Shall be cleared to zero".
- Word 77, no mark, "Reserved for Serial ATA future definition".
- Word 78, mark "(O)", "Serial ATA features supported": "15:7 Reserved"; F "6 1 = supports software settings preservation"; F "5 1 = supports Asynchronous notification"; F "4 1 = supports in-order data delivery"; F "3 1 = supports dev initiate interface power management"; F "2 1 = supports DMA Setup Auto-Activate optimization"; F "1 1 = supports non-zero buffer offsets in DMA Setup FIS"; F "0 Reserved (set to 0)".
- Word 79, mark "(0)", "Serial ATA features enabled": "15:7 Reserved"; V "6 1 = software settings preservation enabled"; V "5 1 = Asynchronous notification enabled"; V "4 1 = in-order data delivery enabled"; V "3 1 = device initiating interface power management enabled"; V "2 1 = DMA Setup Auto-Activate optimization enabled"; V "1 1 = non-zero buffer offsets in DMA Setup FIS enabled"; F "0 Reserved (set to 0)".
- Word 80, mark "(M)", "Major version number": text "0000h or FFFFh = device does not report version"; "15:9 Reserved"; F "8 1 = supports ATA8-ACS"; F "7 1 = supports ATA/ATAPI-7"; F "6 1 = supports ATA/ATAPI-6"; F "5 1 = supports ATA/ATAPI-5"; F "4 1 = supports ATA/ATAPI-4"; X "3 Obsolete"; X "2 Obsolete"; X "1 Obsolete"; "0 Reserved".
- Word 81, mark "(M)", "Minor revision number": text F "0000h or FFFFh = device does not report version"; text F "0001h-000Ch = Obsolete"; text F "000Dh = ATA/ATAPI-4 X3T13 1153D revision 6"; text F "000Eh = ATA/ATAPI-4 T13 1153D revision 13"; text F "000Fh = ATA/ATAPI-4 X3T13 1153D revision 7"; text F "0010h = ATA/ATAPI-4 T13 1153D revision 18"; text F "0011h = ATA/ATAPI-4 T13 1153D revision 15"; text F "0012h = ATA/ATAPI-4 published ANSI NCITS 317-1998"; text F "0013h = ATA/ATAPI-5 T13 1321D revision 3"; text F "0014h = ATA/ATAPI-4 T13 1153D revision 14"; text F "0015h = ATA/ATAPI-5 T13 1321D revision 1"; text F "0016h = ATA/ATAPI-5 published ANSI NCITS 340-2000"; text F "0017h = ATA/ATAPI-4 T13 1153D revision 17"; text F "0018h = ATA/ATAPI-6 T13 1410D revision 0"; text F "0019h = ATA/ATAPI-6 T13 1410D revision 3a"; text F "001Ah = ATA/ATAPI-7 T13 1532D revision 1"; text F "001Bh = ATA/ATAPI-6 T13 1410D revision 2"; text F "001Ch = ATA/ATAPI-6 T13 1410D revision 1"; text "001Dh Reserved"; text F "001Eh = ATA/ATAPI-7 T13 1532D revision 0"; text F "001Fh-0020h = Reserved"; text F "0021h = ATA/ATAPI-7 T13 1532D revision 4a"; text F "0022h = ATA/ATAPI-6 published, ANSI INCITS 361-2002"; text F "0023h-FFFFh Reserved".
- Word 82, mark "(M)", "Commands and feature sets supported": X "15 Obsolete"; F "14 1 = NOP command supported"; F "13 1 = READ BUFFER command supported"; F "12 1 = WRITE BUFFER command supported"; X "11 Obsolete"; F "10 1 = Host Protected Area feature set supported"; F "9 1 = DEVICE RESET command supported"; F "8 1 = SERVICE interrupt supported"; F "7 1 = release interrupt supported"; F "6 1 = look-ahead supported"; F "5 1 = write cache supported"; F "4 Shall be cleared to zero to indicate that the PACKET feature set is not"; text "supported"; F "3 1 = mandatory Power Management feature set supported"; F "2 Obsolete"; F "1 1 = Security Mode feature set supported"; F "0 1 = SMART feature set supported".
- Word 83, mark "(M)", "Commands and feature sets supported": F "15 Shall be cleared to zero"; F "14 Shall be set to one"; F "13 1 = FLUSH CACHE EXT command supported"; F "12 1 = mandatory FLUSH CACHE command supported"; F "11 1 = Device Configuration Overlay feature set supported"; F "10 1 = 48-bit Address feature set supported"; F "9 1 = Automatic Acoustic Management feature set supported"; F "8 1 = SET MAX security extension supported"; F "7 See Address Offset Reserved Area Boot NCITS TR27:2001"; F "6 1 = SET FEATURES subcommand required to spin-up after power-up"; F "5 1 = Power-Up In Standby features set supported"; X "4 Obsolete"; F "3 1 = Advanced Power Management feature set supported"; F "2 1 = CFA feature set supported"; F "1 1 = READ/WRITE DMA QUEUED supported"; F "0 1 = DOWNLOAD MICROCODE command supported".
- Word 84, mark "(M)", "Commands and feature sets supported": F "15 Shall be cleared to zero"; F "14 Shall be set to one"; F "13 1 = IDLE IMMEDIATE with UNLOAD FEATURE supported"; F "12 Reserved for technical report INCITS TR-37-2004 (TLC)"; F "11 Reserved for technical report INCITS TR-37-2004 (TLC)"; X "10:9 1 = Obsolete"; F "8 1 = 64-bit Word wide name supported"; F "7 1 = WRITE DMA QUEUEDFUA EXT command supported"; F "6 1 = WRITE DMA FUA EXT and WRITE MULTI FUA EXT commands supported"; F "5 1 = General Purpose Logging feature set supported"; F "4 1 = Streaming feature set supported"; F "3 1 = Media Card Pass Through Command feature set supported"; F "2 1 = Media serial number supported"; F "1 1 = SMART self-test supported"; F "0 1 = SMART error logging supported".
- Word 85, mark "(M)", "Commands and feature sets supported or enabled": X "15 Obsolete"; F "14 1 = NOP command supported"; F "13 1 = READ BUFFER command supported"; F "12 1 = WRITE BUFFER command supported"; X "11 Obsolete"; V "10 1 = Host Protected Area feature set enabled"; F "9 1 = DEVICE RESET command supported"; V "8 1 = SERVICE interrupt enabled"; V "7 1 = release interrupt enabled"; V "6 1 = look-ahead enabled"; V "5 1 = write cache enabled"; F "4 Shall be cleared to zero to indicate that the PACKET feature set is not supported."; F "3 1 = Power Management feature set enabled"; X "2 Obsolete"; V "1 1 = Security Mode feature set enabled"; V "0 1 = SMART feature set enabled".
- Word 86, mark "(M)", "Commands and feature sets supported or enabled": F "15 1 = Words 120-119 are valid"; "14 1 = Reserved"; F "13 1 = FLUSH CACHE EXT command supported"; F "12 1 = FLUSH CACHE command supported"; F "11 1 = DCO feature set is supported"; F "10 1 = 48-bit Address features set supported"; V "9 1 = Automatic Acoustic Management feature set enabled"; V "8 1 = SET MAX security enabled by SET MAX SET PASSWORD"; "7 Reserved for address Offset Reserved Area Boot,INCITS TR27:2001"; F "6 1 = SET FEATURES subcommand required to spin-up after power-up"; V "5 1 = Power-Up In Standby features set enabled"; X "4 Obsolete"; V "3 1 = Advanced Power Management feature set enabled"; F "2 1 = CFA feature set supported"; F "1 1 = READ/WRITE DMA QUEUED command supported"; F "0 1 = DOWNLOAD MICROCODE command supported".
- Word 87, mark "(M)", "Commands and feature sets supported or enabled": F "15 Shall be cleared to zero"; F "14 Shall be set to one"; F "13 1 = IDLE IMMEDIATE with UNLOAD FEATURE supported"; "12 Reserved for technical report- INCITS tr-37-2004 (TLC)"; "11 Reserved for technical report- INCITS TR-37-2004 (TLC)"; X "10:9 Obsolete"; F "8 1 = 64 bit Word wide name supported"; F "7 1 = WRITE DMA QUEUED FUA EXT command supported"; F "6 1 = WRITE DMA FUA EXT and WRITE MULTI FUA EXT commands"; text "supported"; F "5 1 = General Purpose Logging feature set supported"; X "4 Obsolete"; V "3 1 = Media Card Pass Through Command feature set supported"; V "2 1 = Media serial number is valid"; F "1 1 = SMART self-test supported"; F "0 1 = SMART error logging supported".
- Word 88, mark "(O)", "Ultra DMA modes": "15 Reserved"; V "14 1 = Ultra DMA mode 6 is selected"; text "0 = Ultra DMA mode 6 is not selected"; V "13 1 = Ultra DMA mode 5 is selected"; text "0 = Ultra DMA mode 5 is not selected"; V "12 1 = Ultra DMA mode 4 is selected"; text "0 = Ultra DMA mode 4 is not selected"; V "11 1 = Ultra DMA mode 3 is selected"; text "0 = Ultra DMA mode 3 is not selected"; V "10 1 = Ultra DMA mode 2 is selected"; text "0 = Ultra DMA mode 2 is not selected"; V "9 1 = Ultra DMA mode 1 is selected"; text "0 = Ultra DMA mode 1 is not selected"; V "8 1 = Ultra DMA mode 0 is selected"; text "0 = Ultra DMA mode 0 is not selected"; "7 Reserved"; F "6 1 = Ultra DMA mode 6 and below are supported"; F "5 1 = Ultra DMA mode 5 and below are supported"; F "4 1 = Ultra DMA mode 4 and below are supported"; F "3 1 = Ultra DMA mode 3 and below are supported"; F "2 1 = Ultra DMA mode 2 and below are supported"; F "1 1 = Ultra DMA mode 1 and below are supported"; F "0 1 = Ultra DMA mode 0 is supported".
- Word 89, mark "(O)", "Time required for security erase unit completion": high byte "15:8 Reserved"; low byte F "7:0 Time required for Normal Erase mode SECUIRYT ERASE UNIT command".
- Word 90, mark "(O)", "Time required for Enhanced security erase completion": high byte "15:8 Reserved"; low byte F "7:0 Time required for Enhanced Erase mode SECUIRYT ERASE UNIT command".
- Word 91, mark "(O)", "Current APM level value (Advanced Power Management)".
- Word 92, mark "(O)", "Master Password Identifier".
- Word 93, mark "(M)", "Hardware reset result. The contents of bits (12-0) of this world shall change only during the execution of a hardware reset (7.18.7.47)": F "15 Shall be cleared to zero."; F "14 Shall be set to one."; V "13 1 = dev detected CBLID- above ViHB"; text "0 = dev detected CBLID- below ViL"; V "12:8 Device 1 HW reset result. Device 0 shall clear these bits to 0."; text "Device 1 shall set these bits as follows:"; text "12 Reserved."; text "11 0 = Device 1 did not assert PDIAG-."; text "1 = Device 1 asserted PDIAG-."; V "10:9 These bits indicate how Dev 1 determined device number:"; text "00 = Reserved."; text "01 = a jumper was used."; text "10 = the CSEL signal was used."; text "11 = some other method was used or the method is unknown"; "8 Shall be set to one."; text "7:0 Device 0 hardware reset result. Device 1  shall clear these bits to 0."; text "Device 0 shall set these bits as follows:"; "7 Reserved."; F "6 0 = Device 0 not respond when Device 1 is selected."; text "1 = Device 0 responds when Device 1 is selected."; V "5 0 = Device 0 did not detect assertion of DASP-."; text "1 = Device 0 detected assertion of DASP-."; V "4 0 = Device 0 did not detect assertion of PDIAG-."; text "1 = Device 0 detected assertion of PDIAG-."; V "3 0 = Device 0 failed diagnostics."; text "1 = Device 0 passed diagnostics."; V "2:1 These bits indicate how Device 0 determined device number:"; text "00 = Reserved."; text "01 = a jumper was used."; text "10 = the CSEL signal was used."; text "11 = some other method was used or the method unknown."; F "0 Shall be set to one.".
- Word 94, mark "(O)", "Current AAM value (see 7.18.7.48)": high byte F "15:8 Vendor's recommended acoustic management value."; low byte V "7:0 Current automatic acoustic management value.".
- Word 95, mark "(O)", "Stream Minimum Request Size".
- Word 96, mark "(O)", "Streaming Transfer Time - DMA".
- Word 97, mark "(O)", "Streaming Access Latency - DMA and PIO".
- Word 98, mark "(O)", "Streaming Performance Granularity (DWord)", 2 values.
- Word 100, mark "(O)", "Total Number of User Addressable Logical Sectors for 48-bit commands (QWord)", no values: V words 100-103.
- Word 104, mark "(O)", "Streaming Transfer Time - PIO (see 7.18.7.54)".
- Word 105, no mark, "Reserved".
- Word 106, mark "(O)", "Physical sector size / Logical Sector Size": F "15 Shall be cleared to zero"; F "14 Shall be set to one"; F "13 1 = Device has multiple logical sectors per physical sector."; F "12 1 = Device Logical Sector Longer than 256 Words"; "11:4 Reserved"; F "3:0 2^x logical sectors per physical sector".
- Word 107, mark "(O)", "Inter-seek delay for ISO-7779 standard acoustic testing in microseconds".
- Word 108, mark "(M)", "World wide name", no values: world-wide name.
- Word 112, mark "(O)", "Reserved for 128 bit world wide name extension to 128 bits", no values: words 112-115.
- Word 116, mark "(O)", "Reserved for INCITS TR-37-2004".
- Word 117, mark "(O)", "Logical sector size (DWord) (see 7.18.7.61)", 2 values.
- Word 119, mark "(M)", "Commands and feature sets supported (Continued from words 82..84)": F "15 Shall be cleared to zero"; F "14 Shall be set to one"; "13:6 Reserved"; F "5 1 = The Free-fall Control feature set is supported"; F "4 1 = The DOWNLOAD MICROCODE command with mode 3 is supported"; F "3 1 = The READ LOG DMA EXT and WRITE LOG DMA EXT commands are supported"; F "2 1 = The WRITE UNCORRECTABLE EXT command is supported"; F "1 1 = The Write-Read-Verify feature set is supported"; "0     Reserved for DDT".
- Word 120, mark "(M)", "Commands and feature sets supported or enabled (Continued from words 85..87)": F "15 Shall be cleared to zero"; F "14 Shall be set to one"; "13:7 Reserved"; V "6 1 = Extended Status Reporting feature set is supported"; V "5 1 = The Free-fall Control feature set is enabled"; F "4 1 = The DOWNLOAD MICROCODE command with mode 3 is supported"; F "3 1 = The READ LOG DMA EXT and WRITE LOG DMA EXT commands are supported"; F "2 1 = The WRITE UNCORRECTABLE EXT command is supported"; V "1 1 = The Write-Read-Verify feature set is enabled"; "0 Reserved for DDT".
- Word 121, no mark, "Reserved for expanded supported and enable settings", no values: words 121-126.
- Word 127, no mark, "Obsolete".
- Word 128, mark "(O)", "Security status": "15:9 Reserved"; V "8 Master Password Capability 0 = High, 1 = Maximum"; "7:6 Reserved"; F "5 1 = Enhanced security erase supported"; V "4 1 = Security count expired"; V "3 1 = Security frozen"; V "2 1 = Security locked"; V "1 1 = Security enabled"; F "0 1 = Security supported".
- Word 129, no mark, "Vendor specific", no values: words 129-136; words 137-144; words 145-152; words 153-159.
- Word 160, mark "(O)", "CFA power mode (see 7.18.7.68)": F "15 Word 160 supported"; "14 Reserved"; F "13 CFA power mode 1 is required for one or more commands"; text "implemented by the device"; V "12 CFA power mode 1 disabled"; F "11:0 Maximum current in ma".
- Word 161, no mark, "Reserved for the CompactFlashTM Association", no values: words 161-167.
- Word 168, mark "(O)", "See 7.18.7.70": "15:4 Reserved"; F "3:0 Device Nomimal Form Factor".
- Word 169, mark "(O)", "DATA SET MANAGEMENT is supported (see 7.18.7.71)": "15:1 Reserved"; F "0 1 = th Trim bit in the DATA SET MANAGEMENT is supported".
- Word 170, mark "(O)", "Addtional Product Identify (ATA String) (see 7.18.7.72)", no values: words 170-173; string of 8 characters.
- Word 174, no mark, "Reserved", 2 values.
- Word 176, mark "(O)", "Current media serial number (60 ASCII characters)", no values: words 176-183; words 184-191; words 192-199; words 200-205; string of 60 characters.
- Word 206, mark "(O)", "SCT Command Transport": X "15:12 Vender Specific"; "11:6 Reserved"; F "5 SCT Command Transport Data Tables support"; F "4 SCT Command Transport Features Control supported"; F "3 SCT Command Transport Error Recovery control supported"; F "2 SCT Command Transport Write Same supported"; F "1 SCT Command Transport Long Sector Access supported"; F "0 SCT Command Transport supported".
- Word 207, no mark, "Reserved for CE-ATA", 2 values.
- Word 209, mark "(O)", "Alignment of logical blocks within a larger physical block": "15 Shall be cleared to zero"; "14 Shall be set to one"; "13:0 Logical sector offset within the first physical sector where the first logical sector is placed".
- Word 210, mark "(O)", "Write-Read-Verify Sector Count Mode 3 Only (DWord)", 2 values.
- Word 212, mark "(O)", "Write-Read-Verify Sector Count Mode 2 Only (DWord)", 2 values.
- Word 214, mark "(O)", "NV Cache Capabilities": F "15:12 NV Cache feature set version"; F "11:8 NV Cache Power Mode feature set version"; "7:5 Reserved"; V "4 1 = NV Cache feature set enabled"; "3:2 Reserved"; V "1 1 = NV Cache Power Mode feature set enabled"; F "0 1 = NV Cache Power Mode feature set supported".
- Word 215, mark "(O)", "NV Cache Size in Logical Blocks (DWord)".
- Word 217, mark "(M)", "Nominal media rotation rate".
- Word 218, no mark, "Reserved".
- Word 219, mark "(O)", "NV Cache Options": text "15:8 Reserved"; low byte F "7:0 Device Estimated Time to Spin Up in Seconds".
- Word 220, mark "(O)", "See 7.18.7.84": text "15:8 Reserved"; low byte V "7:0 Write-Read-Verify feature set current mode".
- Word 221, no mark, "Reserved".
- Word 222, mark "(M)", "Transport Major revision number. 0000h or FFFFh = device does not report version": F "15:12 Transport Type - 0 = Parallel, 1 = Serial, 2-Fh = Reserved"; "11:4 Reserved                           Reserved"; F "3 Reserved                           SATA Rev 2.5"; F "2 Reserved                           SATA II: Extensions"; F "1 ATA/ATAPI-7                        SATA 1.0a"; F "0 ATA8-APT                           ATA8-AST".
- Word 223, mark "(M)", "Transport Minor revision number".
- Word 224, no mark, "Reserved for CE-ATA", no values: words 224-231; words 232-233.
- Word 234, mark "(O)", "Minimum number of 512 byte units per DOWNLOAD MICROCODE command mode 03h".
- Word 235, mark "(O)", "Maximum number of 512 byte units per DOWNLOAD MICROCODE command mode 03h".
- Word 236, no mark, "Reserved", no values: words 236-243; words 244-251; words 252-254.
- Word 255, mark "(M)", "Integrity word": high byte "15:8 Checksum"; low byte "7:0 Signature".
"""

SPEC_RE = re.compile(r"^(\d+)(?:([:-])(\d+))?$")

KIND_VALUES = {"RowText": 0, "RowWords": 1, "RowBits": 2, "RowString": 3, "RowByte": 4,
               "RowWwn": 5}


def parse_spec(token):
    """'15' -> (15, 1), '14:8' -> (14, 7), '15-11' -> (15, 5); None otherwise."""
    m = SPEC_RE.match(token)
    if not m:
        return None
    high = int(m.group(1))
    low = int(m.group(3)) if m.group(3) is not None else high
    if low > high:
        return None
    return high, high - low + 1


def split_items(body):
    """Splits a group's row list at ';' outside quotes."""
    items, current, quoted = [], "", False
    for ch in body:
        if ch == '"':
            quoted = not quoted
        if ch == ";" and not quoted:
            items.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        items.append(current.strip())
    return items


HEADING_RE = re.compile(
    r'^- Word (\d+), (?:mark "(.{3})"|no mark), (?:"([^"]*)"|no label)'
    r"(?:, (?:(\d+) values|(no) values))?(:|\.)(.*)$")
ITEM_RES = [
    ("bits", re.compile(r'^(?:([FVX]) )?"([^"]*)"$')),
    ("text", re.compile(r'^text (?:([FVX]) )?"([^"]*)"$')),
    ("byte", re.compile(r'^(high|low) byte (?:([FVX]) )?"([^"]*)"$')),
    ("words", re.compile(r"^(?:([FVX]) )?words (\d+)-(\d+)$")),
    ("string", re.compile(r"^string of (\d+) characters$")),
    ("wwn", re.compile(r"^world-wide name$")),
]


def parse_layout():
    groups = []
    for line in LAYOUT.strip().split("\n"):
        m = HEADING_RE.match(line)
        if not m:
            raise SystemExit("layout line not understood: " + line)
        word, mark, label = int(m.group(1)), m.group(2), m.group(3)
        values = 0 if m.group(5) else int(m.group(4) or 1)
        items = []
        if m.group(6) == ":":
            body = m.group(7).strip()
            if not body.endswith("."):
                raise SystemExit("group does not end with a full stop: " + line)
            for item in split_items(body[:-1]):
                for name, regex in ITEM_RES:
                    im = regex.match(item)
                    if im:
                        items.append((name, im.groups()))
                        break
                else:
                    raise SystemExit("row entry not understood: %r" % item)
        elif m.group(7).strip():
            raise SystemExit("text after the heading's full stop: " + line)
        groups.append((word, mark, label, values, items))
    return groups


def heading_text(word, mark, label, values):
    conv = "%04x" if word == PLAIN_HEX_HEADING else "%04xh"
    text = "Word %3s: %s  " % ("%02d" % word, mark if mark else "   ")
    text += " ".join([conv] * values)
    if label is not None:
        column = LABEL_COLUMN_EXCEPTIONS.get(word, LABEL_COLUMN)
        text += " " * (column - len(text)) + label
    return text


def letter_column(letter):
    return " " * 11 + (letter if letter else " ")


def spec_placed(prefix, text):
    """prefix, then text with its first token ending in column 36."""
    token = text.split(" ")[0]
    return prefix + " " * (37 - len(prefix) - len(token)) + text


def label_start(row_text):
    """Column where the label after the bit specification (ending in 36) begins."""
    rest = row_text[37:]
    return 37 + (len(rest) - len(rest.lstrip(" ")))


def value_row_first_word(rows):
    """The first word read by the value rows that end the list so far."""
    first = None
    index = len(rows) - 1
    while rows[index][0] == "RowWords" and not rows[index][4].startswith("Word"):
        first = rows[index][1]
        index -= 1
    return first


def build_rows(groups):
    rows = [("RowText", 0, 0, 0, text) for text in HEAD]
    previous = -1
    for word, mark, label, values, items in groups:
        if word <= previous:
            raise SystemExit("groups out of order at word %d" % word)
        previous = word
        kind = "RowWords" if values else "RowText"
        rows.append((kind, word if values else 0, 0, 0, heading_text(word, mark, label, values)))
        continuation = 38
        for name, fields in items:
            if name == "bits":
                letter, text = fields
                spec = parse_spec(text.split(" ")[0])
                if spec is None:
                    raise SystemExit("bit row without a bit specification: %r" % text)
                row = spec_placed(letter_column(letter) + "   %15sb", text)
                rows.append(("RowBits", word, spec[0], spec[1], row))
                continuation = label_start(row)
            elif name == "byte":
                half, letter, text = fields
                row = spec_placed(letter_column(letter) + "   %02xh", text)
                rows.append(("RowByte", word, 1 if half == "high" else 0, 0, row))
                continuation = label_start(row)
            elif name == "text":
                letter, text = fields
                tokens = text.split(" ")
                if parse_spec(tokens[0]) is not None and len(tokens) > 1 and tokens[1] != "=":
                    row = spec_placed(letter_column(letter), text)
                    continuation = label_start(row)
                else:
                    row = letter_column(letter).ljust(continuation) + text
                rows.append(("RowText", 0, 0, 0, row))
            elif name == "words":
                letter, first, last = fields[0], int(fields[1]), int(fields[2])
                sep = "  " if first in WIDE_VALUE_ROWS else " "
                row = letter_column(letter) + "   " + sep.join(["%04xh"] * (last - first + 1))
                rows.append(("RowWords", first, 0, 0, row))
            elif name == "string":
                first = value_row_first_word(rows)
                if first is None:
                    raise SystemExit("string without value rows in word %d" % word)
                rows.append(("RowString", first, int(fields[0]), 0, " " * 15 + "%s"))
            elif name == "wwn":
                rows.append(("RowWwn", word, 0, 0,
                             "           F   %17s              IeeeOUI-UniqueID"))
        if rows[-1][0] in ("RowString", "RowWwn") and word in BLANK_SEPARATORS:
            raise SystemExit("a string's line end must be an empty row")
        # The report ends with the last group's last line: no separator after it.
        if word != groups[-1][0]:
            rows.append(("RowText", 0, 0, 0, BLANK_SEPARATORS.get(word, "")))
    return rows


def check_counts(rows):
    counts = {}
    for row in rows:
        counts[row[0]] = counts.get(row[0], 0) + 1
    if counts != TOTALS or len(rows) != 590:
        raise SystemExit("row counts %r (%d rows) differ from %r" % (counts, len(rows), TOTALS))


# ---- the sample sector and its report, filled by printf semantics ----------


def ata_string_words(text, length):
    raw = text.encode("latin-1").ljust(length, b" ")[:length]
    return [(raw[i] << 8) | raw[i + 1] for i in range(0, length, 2)]


def sample_sector():
    words = []
    state = 0x2545F491
    for _ in range(256):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        words.append((state >> 8) & 0xFFFF)
    words[0] = 0x0040
    words[59] = 0x0110
    words[10:20] = ata_string_words("RV24A00017X9", 20)
    words[23:27] = ata_string_words("RV1.02", 8)
    words[27:47] = ata_string_words("RUVADUR DEMO SSD 256GB", 40)
    words[108:112] = [0x5001, 0x2345, 0x6789, 0xABCD]
    words[170:174] = ata_string_words("DEMO-PID", 8)
    # A NUL inside a string cuts it; bytes above 7Fh pass through as they are.
    media = ata_string_words("MEDIA-0042\xb5Z", 60)
    media[6] = 0x4100  # "A" and then NUL
    words[176:206] = media
    words[255] = 0x00A5
    words[255] |= ((-sum(sum(divmod(w, 256)) for w in words[:255]) - 0xA5) & 0xFF) << 8
    return words


def bits_of(value, high, count):
    return "".join("1" if value >> bit & 1 else "0" for bit in range(high, high - count, -1))


def wwn_of(words):
    digits = [words[108] >> 8 & 0xF, words[108] >> 4 & 0xF, words[108] & 0xF]
    for w in words[109:112]:
        digits += [w >> 12 & 0xF, w >> 8 & 0xF, w >> 4 & 0xF, w & 0xF]
    text = "".join("%x" % d for d in digits[:15])
    return "%s-%s-%s %s" % (text[0:2], text[2:4], text[4:6], text[6:15])


def report_lines(rows, words):
    lines = []
    for kind, word, param, bit_count, text in rows:
        if kind == "RowText":
            lines.append(text + "\r\n")
        elif kind == "RowWords":
            count = text.count("%04x")
            lines.append(text % tuple(words[word:word + count]) + "\r\n")
        elif kind == "RowBits":
            lines.append(text % bits_of(words[word], param, bit_count) + "\r\n")
        elif kind == "RowString":
            raw = b"".join(bytes([w >> 8, w & 0xFF]) for w in words[word:word + param // 2])
            lines.append(text % raw.split(b"\0")[0].decode("latin-1"))
        elif kind == "RowByte":
            lines.append(text % (words[word] >> 8 if param else words[word] & 0xFF) + "\r\n")
        elif kind == "RowWwn":
            lines.append(text % wwn_of(words))
    return lines


# ---- output -----------------------------------------------------------------


def c_string(text):
    out = []
    for byte in text.encode("latin-1"):
        ch = chr(byte)
        if ch in '\\"':
            out.append("\\" + ch)
        elif 0x20 <= byte < 0x7F:
            out.append(ch)
        else:
            out.append("\\%03o" % byte)
    return '"' + "".join(out) + '"'


def render(rows, words, lines):
    out = ["// Generated by generate_identify_expectations.py from the report's written",
           "// layout; do not edit. Rerun the script after changing that layout.",
           "// clang-format off",
           "namespace identify_expected {",
           "",
           "struct Row {",
           "    int kind;",
           "    int word;",
           "    int param;",
           "    int bitCount;",
           "    const char* text;",
           "};",
           "",
           "constexpr Row kRows[] = {"]
    for kind, word, param, bit_count, text in rows:
        out.append("    {%d, %d, %d, %d, %s}," % (KIND_VALUES[kind], word, param, bit_count,
                                                  c_string(text)))
    out += ["};", "", "constexpr unsigned short kSampleWords[256] = {"]
    for i in range(0, 256, 8):
        out.append("    " + " ".join("0x%04x," % w for w in words[i:i + 8]))
    out += ["};", "", "// The sample's report, one entry per row as built (with its line end when it",
            "// has one).", "constexpr const char* kSampleLines[] = {"]
    for line in lines:
        out.append("    %s," % c_string(line))
    out += ["};", "", "} // namespace identify_expected", "// clang-format on", ""]
    return "\n".join(out)


def main():
    rows = build_rows(parse_layout())
    check_counts(rows)
    words = sample_sector()
    text = render(rows, words, report_lines(rows, words))
    target = os.path.join(os.path.dirname(os.path.abspath(__file__)), "IdentifyExpected.inc")
    if "--check" in sys.argv[1:]:
        with open(target, encoding="latin-1") as existing:
            if existing.read() != text:
                print("IdentifyExpected.inc is out of date; rerun without --check")
                return 1
        print("IdentifyExpected.inc is up to date (590 rows)")
        return 0
    with open(target, "w", encoding="latin-1", newline="\n") as out:
        out.write(text)
    print("wrote %s (590 rows)" % target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
