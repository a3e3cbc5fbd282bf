// A fresh temporary directory per test, made the current directory so that
// the log's relative name lands in it.
#pragma once

#include "log/DeviceLog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class LogDirTest : public ::testing::Test {
protected:
    static constexpr const char* kName = "KYTTechnology.log";

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override { QDir::setCurrent(previous); }

    // What OpenLogFile leaves behind: on, named, open requested.
    static void switchOn(DeviceLog& log, const QString& name = QString::fromLatin1(kName)) {
        log.requestedName = name;
        log.openRequested = true;
        log.enabled = 1;
        log.file.setFileName(name);
    }

    static QByteArray contents(const QString& name = QString::fromLatin1(kName)) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            return QByteArray("<missing>");
        return f.readAll();
    }

    QTemporaryDir dir;
    QString previous;
};
