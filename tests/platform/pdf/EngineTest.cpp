/*
 * Checks the engine's version string and its page counter, the latter against the corpus manifest
 * and a path that cannot be opened.
 */
#include "platform/pdf/Engine.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

using namespace plat::pdf;

TEST(Engine, ReportsItsVersion)
{
    EXPECT_TRUE(engineVersion().startsWith(QStringLiteral("1.")));
}

TEST(Engine, CountsPagesOfRealFiles)
{
    VARNEL_REQUIRE_CORPUS();
    for (const char* name : {"latex-minimal-document.pdf", "rotated-20-pages.pdf"}) {
        const auto e = varnel::test::corpusEntry(QString::fromLatin1(name));
        ASSERT_TRUE(e.has_value()) << name;
        // The manifest may lack a count, so stop before dereferencing it.
        ASSERT_TRUE(e->pages.has_value());
        EXPECT_EQ(pageCountOfFile(e->path), *e->pages) << name;
    }
}

TEST(Engine, MissingFileIsAnError)
{
    // Failure is -1, distinct from any real count.
    EXPECT_EQ(pageCountOfFile(QStringLiteral("/nonexistent/none.pdf")), -1);
}
