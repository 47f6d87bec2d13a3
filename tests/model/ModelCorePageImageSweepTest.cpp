// Page images, content bitmaps and the deskew angle of every file of the
// corpus, hostile ones included: each operation answers (an image, none, an
// angle) and never lets an error of the PDF layer out. The files are read in
// a child run of this test program under the layer's memory and bitmap
// limits; the parent watches it with a time limit per file, so a file that
// hangs or crashes fails the test with its name instead of stopping CI.
#include "tests/model/ModelCoreFixtures.h"

#include "platform/pdf/Engine.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using plat::PDFDisplayBox;

namespace {

const char* const kChildVariable = "VARNEL_PAGE_IMAGE_SWEEP_CHILD";
constexpr int kPerFileMs = 30000;
constexpr int kTotalMs = 150000;

void report(const char* what, const QString& file)
{
    std::printf("%s %s\n", what, qPrintable(file));
    std::fflush(stdout);
}

// The three operations on one page; failures are test failures of the child.
void sweepPage(VRL_PDFPage& page, const QString& file)
{
    const QSizeF size = page.displaySize(PDFDisplayBox::Crop);
    // At most 300 pixels on the longer side.
    const double longer = std::max(size.width(), size.height());
    const double factor = longer > 0 ? std::min(1.0, 300.0 / longer) : 1.0;

    const QImage image = page.imageRepresentationForBox(PDFDisplayBox::Crop, factor, Qt::white);
    if (!image.isNull()) {
        EXPECT_LE(std::max(image.width(), image.height()), 301) << file.toStdString();
    }
    const QImage content = page.contentImageForBox(PDFDisplayBox::Crop, factor, true);
    if (!content.isNull()) {
        EXPECT_LE(std::max(content.width(), content.height()), 301) << file.toStdString();
    }
    const double angle = page.autoDeskewAngleForBox(PDFDisplayBox::Crop);
    EXPECT_TRUE(std::isfinite(angle)) << file.toStdString();
}

} // namespace

// The child: every file, first and last page. Skipped unless started by the
// parent below.
TEST(ModelCorePageImageSweep, Child)
{
    if (!std::getenv(kChildVariable))
        GTEST_SKIP() << "run by ModelCorePageImageSweep.EveryCorpusFileUnderLimits";
    // A hostile file may ask for gigabytes; the layer refuses beyond these.
    plat::Engine::setMemoryLimit(std::size_t(512) << 20);
    plat::Engine::setMaxPixmapPixels(qint64(8) * 1000 * 1000);
    VRL_installClassSubstitution();
    for (const auto& entry : varnel::test::corpusEntries()) {
        report("BEGIN", entry.file);
        auto doc = VRL_PDFDocument::fromFile(entry.path);
        if (doc && doc->isLocked() && !entry.userPassword.isEmpty())
            doc->unlockWithPassword(entry.userPassword);
        if (doc) {
            // Every page the document counts can be had.
            const qint64 n = doc->pageCount();
            std::vector<qint64> which;
            if (n > 0)
                which.push_back(0);
            if (n > 1)
                which.push_back(n - 1);
            for (qint64 i : which) {
                auto page = doc->varnelPageAtIndex(i);
                ASSERT_TRUE(page) << entry.file.toStdString() << " page " << i << " of " << n;
                page->finishSetup();
                sweepPage(*page, entry.file);
            }
        }
        report("END", entry.file);
    }
    report("DONE", QString::number(varnel::test::corpusEntries().size()));
}

TEST(ModelCorePageImageSweep, EveryCorpusFileUnderLimits)
{
    VARNEL_REQUIRE_CORPUS();
    if (std::getenv(kChildVariable))
        GTEST_SKIP() << "the child runs only the sweep";
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_filter=ModelCorePageImageSweep.Child") });
    ASSERT_TRUE(child.waitForStarted(10000));

    QString current; // the file the child is on
    QStringList done;
    bool finished = false;
    QByteArray pending;
    QElapsedTimer total, perFile;
    total.start();
    perFile.start();
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        if (child.state() != QProcess::NotRunning && !child.canReadLine())
            child.waitForReadyRead(200);
        while (child.canReadLine()) {
            const QString line = QString::fromUtf8(child.readLine()).trimmed();
            if (line.startsWith(QLatin1String("BEGIN "))) {
                current = line.mid(6);
                perFile.restart();
            } else if (line.startsWith(QLatin1String("END "))) {
                done << line.mid(4);
                current.clear();
            } else if (line.startsWith(QLatin1String("DONE "))) {
                finished = true;
            }
        }
        if (child.state() == QProcess::NotRunning && !child.canReadLine()) {
            pending += child.readAll();
            break;
        }
        if (perFile.elapsed() > kPerFileMs || total.elapsed() > kTotalMs) {
            child.kill();
            child.waitForFinished(5000);
            FAIL() << "no answer within the time limit on " << current.toStdString() << " (" << done.size()
                   << " files done)";
        }
    }
    child.waitForFinished(5000);
    const QByteArray errors = child.readAllStandardError();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "crashed on " << current.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << "failed on " << current.toStdString() << "\n"
                                   << (pending + errors).right(4000).toStdString();
    EXPECT_TRUE(finished) << "stopped on " << current.toStdString();
    EXPECT_EQ(done.size(), qsizetype(varnel::test::corpusEntries().size()));
    std::printf("page images of %lld files in %lld ms\n", qlonglong(done.size()), qlonglong(total.elapsed()));
}
