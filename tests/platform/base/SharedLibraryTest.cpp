/*
 * Loads libraries by name at run time and fills a table of function pointers, in one step that
 * succeeds or fails as a whole. Each test binds local pointers to symbol names, calls load() and
 * then looks at the pointers and the error text. The pointers must outlive the library object's
 * use of them, as load() writes through to them.
 */
#include "platform/base/SharedLibrary.h"

#include <gtest/gtest.h>

using plat::SharedLibrary;

namespace {

using Cosine = double (*)(double);
using Sine = double (*)(double);

} // namespace

TEST(SharedLibrary, MissingLibraryFailsWithAMessageNamingIt)
{
    Cosine cosine = nullptr;
    // The second argument says what the library is wanted for, and the error must repeat it beside
    // the file name.
    SharedLibrary library(QStringLiteral("libvarnel-no-such-library.so.7"),
        QStringLiteral("Testing (nothing)"), { SharedLibrary::function("cos", cosine) });
    EXPECT_FALSE(library.load());
    EXPECT_FALSE(library.load()); // the answer is kept
    EXPECT_EQ(cosine, nullptr);
    const QString error = library.errorString();
    EXPECT_TRUE(error.contains(QStringLiteral("Testing (nothing)"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("libvarnel-no-such-library.so.7"))) << qPrintable(error);
}

TEST(SharedLibrary, AMissingFunctionFailsTheWholeTable)
{
    // libm is there but lacks the second function: no slot is filled, so no
    // caller can use half a table.
    Cosine cosine = nullptr;
    // cos exists in libm and could be filled, so a cosine that is still null shows that a failure
    // later in the table holds back the earlier slots too.
    Sine missing = nullptr;
    SharedLibrary library(QStringLiteral("libm.so.6"), QStringLiteral("Testing (maths)"),
        { SharedLibrary::function("cos", cosine),
            SharedLibrary::function("varnel_no_such_function", missing) });
    EXPECT_FALSE(library.load());
    EXPECT_EQ(cosine, nullptr);
    EXPECT_EQ(missing, nullptr);
    const QString error = library.errorString();
    EXPECT_TRUE(error.contains(QStringLiteral("varnel_no_such_function"))) << qPrintable(error);
    EXPECT_TRUE(error.contains(QStringLiteral("libm.so.6"))) << qPrintable(error);
}

TEST(SharedLibrary, LoadsOnFirstUseAndFillsEverySlot)
{
    Cosine cosine = nullptr;
    Sine sine = nullptr;
    // Constructing the object only notes the names and slots; the pointers stay null until load()
    // is called.
    SharedLibrary library(QStringLiteral("libm.so.6"), QStringLiteral("Testing (maths)"),
        { SharedLibrary::function("cos", cosine), SharedLibrary::function("sin", sine) });
    // Nothing happens before the first use.
    EXPECT_EQ(cosine, nullptr);
    ASSERT_TRUE(library.load());
    ASSERT_NE(cosine, nullptr);
    ASSERT_NE(sine, nullptr);
    // Calling through the pointers shows that each slot got its own function: swapped slots would
    // give 0 for the first and 1 for the second.
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_DOUBLE_EQ(sine(0.0), 0.0);
    EXPECT_TRUE(library.errorString().isEmpty());
    EXPECT_TRUE(library.load());
}
