// The environment of a batch run of the program in a test: its own home and
// settings folders inside the test's folder, and no display; and a script run
// that way, checked against what it should give.
#pragma once

#include "platform/testing/TestFiles.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

inline QProcessEnvironment batchEnvironment(const QTemporaryDir& dir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : { "config", "data", "cache" })
        QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

// A script file of the test's folder with the given source.
inline QString writeScript(const QTemporaryDir& dir, const QString& name, const QByteArray& source)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(plat::testing::writeFile(path, source));
    return path;
}

// A script file run by the program without windows on a PDF file, and what
// it should give: its exit status, its output (trimmed) and a part of its
// errors.
struct BatchCase
{
    QByteArray source;
    int status;
    QByteArray out;
    QByteArray err;
};

inline void expectBatchRun(
    const QProcessEnvironment& env, const QString& script, const QString& pdf, const BatchCase& c)
{
    QProcess run;
    run.setProcessEnvironment(env);
    run.start(QStringLiteral(VARNEL_PROGRAM),
        { QStringLiteral("--script"), script, QStringLiteral("--no-window"), pdf });
    ASSERT_TRUE(run.waitForFinished(60000)) << c.source.toStdString();
    EXPECT_EQ(run.exitCode(), c.status) << c.source.toStdString();
    EXPECT_EQ(run.readAllStandardOutput().trimmed(), c.out) << c.source.toStdString();
    EXPECT_TRUE(run.readAllStandardError().contains(c.err)) << c.source.toStdString();
}

// A two-page PDF in a folder of its own, and the batch runs of scripts on it
// (or on another file).
class TwoPageBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // A file as most writers make it: no document information yet.
        ASSERT_TRUE(plat::testing::writeFile(pdf,
            plat::testing::makePdf({ QStringLiteral("the first page"), QStringLiteral("the second page") })));
        env = batchEnvironment(dir);
    }
    void expectRuns(const QList<BatchCase>& cases, const QString& on = {})
    {
        for (const BatchCase& c : cases)
            expectBatchRun(
                env, writeScript(dir, QStringLiteral("s.js"), c.source), on.isEmpty() ? pdf : on, c);
    }
    QByteArray out(const char* name) const { return dir.filePath(QLatin1String(name)).toUtf8(); }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("Two.pdf"));
    QProcessEnvironment env;
};
