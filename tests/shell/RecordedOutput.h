#pragma once
// Compares what a view rebuild wrote (the nodes of both trees and every cache
// file, byte for byte) with the files recorded for its fixture. With the
// environment variable named set to a folder, the output is written there
// instead of compared (to record the expected files again).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include "support/MainWindowFixture.h"

class RecordedOutputWindow : public LoggedInWindow {
protected:
    static QByteArray bytesOf(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return file.readAll();
    }

    void expectOutputAsRecorded(const QString& expected, const char* recordTo) const {
        const QString nodesFile = QStringLiteral("nodes.txt");
        const QByteArray nodes = trees().join(u'\n').toUtf8() + '\n';
        const QString folder = qEnvironmentVariable(recordTo);
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            const auto write = [&](const QString& name, const QByteArray& bytes) {
                QFile file(folder + u'/' + name);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    << name.toStdString();
                file.write(bytes);
            };
            write(nodesFile, nodes);
            for (const QString& name : cacheFiles()) write(name, bytesOf(cache(name)));
            GTEST_SKIP() << "expected files written to " << folder.toStdString();
        }
        EXPECT_EQ(nodes, bytesOf(expected + u'/' + nodesFile));
        QStringList expectedFiles = QDir(expected).entryList(QDir::Files, QDir::Name);
        expectedFiles.removeOne(nodesFile);
        ASSERT_EQ(cacheFiles(), expectedFiles);
        for (const QString& name : expectedFiles)
            EXPECT_EQ(bytesOf(cache(name)), bytesOf(expected + u'/' + name)) << name.toStdString();
    }
};
