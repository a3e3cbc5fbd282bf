// Builds IDENTIFY reports from hand-set words and finds their lines.
#pragma once

#include "ui/reports/IdentifyReportLine.h"
#include "ui/reports/QCIdentityData.h"

#include <QString>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

class IdentifyReportTest : public ::testing::Test {
protected:
    // words[index] = value for each pair; every other word 0.
    void set(std::initializer_list<std::pair<int, uint16_t>> values) {
        for (const auto& [index, value] : values)
            words[index] = value;
    }
    // Blank-padded ATA string into words, two characters a word, first
    // character in the high byte.
    void setString(int firstWord, int chars, const std::string& text) {
        std::string padded = text;
        padded.resize(chars, ' ');
        for (int i = 0; i < chars / 2; ++i)
            words[firstWord + i] = static_cast<uint16_t>(static_cast<uint8_t>(padded[2 * i]) << 8 |
                                                         static_cast<uint8_t>(padded[2 * i + 1]));
    }

    std::string build() {
        dialog.BuildIdentifyReport(words.data());
        return dialog.report.toStdString();
    }

    // The report holds line as a whole line: after a line end (or at the
    // start) and followed by "\r\n".
    static ::testing::AssertionResult hasLine(const std::string& report, const std::string& line) {
        const std::string wanted = "\r\n" + line + "\r\n";
        if (("\r\n" + report).find(wanted) != std::string::npos)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no line \"" << line << "\"";
    }

    identifyreport::IdentifyWords words{};
    QCIdentityData dialog;
};
