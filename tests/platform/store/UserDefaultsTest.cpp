/*
 * Checks the preferences store: values set by the program lie over registered defaults, and typed
 * getters convert what they find. Most tests build a store on a file in the fixture's temporary
 * directory, change it, and then look at it directly or through a second store on the same file.
 * Changes reach the disk in three ways, all used here: a call to synchronize, the event loop
 * running, or the destructor. A second store sees the values only after one of these, so the
 * braces around some stores matter.
 */
#include "platform/store/UserDefaults.h"
#include "platform/testing/EventPump.h"

#include "platform/base/Paths.h"
#include "platform/notify/NotificationCenter.h"
#include "platform/store/ColorCodec.h"
#include "platform/store/Plist.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QThread>

using namespace plat;

namespace {

class UserDefaultsTest : public ::testing::Test
{
protected:
    // A fatal assertion in SetUp makes GoogleTest skip the test body, so no test runs on a path
    // without a directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // The config folder is not created by the fixture, so a first write succeeds only if the store
    // makes the folder itself.
    QString file() const { return dir.filePath(QStringLiteral("config/preferences.plist")); }

    // As a member it outlives the stores local to a test body, so their destructors can still
    // write into it.
    QTemporaryDir dir;
};

// The defaults the tests register. 12 and 12.0 are stored as different types on purpose, sizes are
// text in braces, and the colour has an alpha of 0.5 by which a later test recognises it.
PlistDict factory()
{
    PlistDict d;
    d.insert(QStringLiteral("ShowWelcomeScreenUponStartup"), PlistValue(true));
    d.insert(QStringLiteral("DefaultTextBoxFontSize"), PlistValue(qint64(12)));
    d.insert(QStringLiteral("PageLabelFontSize"), PlistValue(12.0));
    d.insert(QStringLiteral("DefaultTextBoxFontName"), PlistValue(QStringLiteral("Helvetica")));
    d.insert(QStringLiteral("GridOffset"), PlistValue(QStringLiteral("{0, 0}")));
    d.insert(QStringLiteral("GridSize"), PlistValue(QStringLiteral("{28.346, 28.346}")));
    d.insert(
        QStringLiteral("GridStepColor"), ColorCodec::toPlist(QColor::fromRgbF(0.667f, 0.667f, 0.667f, 0.5f)));
    d.insert(QStringLiteral("VRL_OCRActiveLanguages"),
        PlistValue(PlistArray { PlistValue(QStringLiteral("eng")) }));
    d.insert(QStringLiteral("VRL_ScanAutoDeskew;"), PlistValue(true));
    return d;
}

} // namespace

TEST_F(UserDefaultsTest, StoredValuesWinOverRegisteredOnesAndAbsentKeysReadAsNothing)
{
    UserDefaults d(file());
    d.registerDefaults(factory());
    EXPECT_TRUE(d.boolFor(QStringLiteral("ShowWelcomeScreenUponStartup")));
    EXPECT_EQ(d.integerFor(QStringLiteral("DefaultTextBoxFontSize")), 12);
    EXPECT_TRUE(d.object(QStringLiteral("DefaultTextBoxFontSize")).isInteger());
    EXPECT_TRUE(d.object(QStringLiteral("PageLabelFontSize")).isReal());
    EXPECT_EQ(d.integerFor(QStringLiteral("PageLabelFontSize")), 12); // another numeric type converts
    EXPECT_EQ(d.sizeFor(QStringLiteral("GridSize")), QSizeF(28.346, 28.346));
    EXPECT_EQ(d.stringArrayFor(QStringLiteral("VRL_OCRActiveLanguages")), QStringList { "eng" });

    // These keys are neither stored nor registered. Typed getters then answer false, zero or
    // empty, so only object() can tell an absent key from one holding such a value.
    for (const char* key : { "VRL_HasAgreedToEULA", "AccumulateDocumentsIntoSingleFile", "VRL_FirstRun" }) {
        const QString k = QString::fromLatin1(key);
        EXPECT_FALSE(d.object(k).isValid());
        EXPECT_FALSE(d.boolFor(k));
        EXPECT_EQ(d.integerFor(k), 0);
        EXPECT_EQ(d.doubleFor(k), 0.0);
        EXPECT_TRUE(d.stringFor(k).isEmpty());
        EXPECT_EQ(d.pointFor(k), QPointF());
        EXPECT_FALSE(d.colorFor(k).has_value());
    }

    // A stored false has to win over the registered true; a store that took false for "not set"
    // would fail here. Removing the key uncovers the registered value again.
    d.setBool(QStringLiteral("ShowWelcomeScreenUponStartup"), false);
    EXPECT_FALSE(d.boolFor(QStringLiteral("ShowWelcomeScreenUponStartup")));
    d.remove(QStringLiteral("ShowWelcomeScreenUponStartup"));
    EXPECT_TRUE(d.boolFor(QStringLiteral("ShowWelcomeScreenUponStartup"))); // factory value back

    // Presence is what counts for the first-run key, whatever it holds.
    d.setString(QStringLiteral("VRL_FirstRun"), QStringLiteral("NO"));
    EXPECT_TRUE(d.object(QStringLiteral("VRL_FirstRun")).isValid());
    EXPECT_FALSE(d.boolFor(QStringLiteral("VRL_FirstRun")));

    // Registered values are never written.
    ASSERT_TRUE(d.synchronize());
    const PlistReadResult r = Plist::readFile(file());
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // The welcome screen key was set and removed again, so the first-run key is the only stored
    // one left for the file.
    EXPECT_EQ(r.value.dict().keys(), QStringList { "VRL_FirstRun" });
}

// The first store lives in its own block so that its destructor writes the file before the second
// store opens it. Values are compared with their types, so 7.5 must come back as a real and 4 as
// an integer.
TEST_F(UserDefaultsTest, KeysAndTypesSurviveAReload)
{
    const QColor color = QColor::fromRgbF(0.6f, 1.0f, 0.8f);
    {
        UserDefaults d(file());
        d.setBool(QStringLiteral("VRL_ScanAutoDeskew;"), false);
        d.setDouble(QStringLiteral("registrationMarkPageGap"), 7.5);
        d.setDouble(QStringLiteral("RegistrationMarkPageGap"), 9.0);
        d.setInteger(QStringLiteral("PreferredUnits"), 4);
        d.setString(QStringLiteral("a/b group?"), QStringLiteral("slash kept"));
        d.setString(QStringLiteral("  Page List"), QStringLiteral("\tx"));
        d.setData(QStringLiteral("blob"), QByteArray("\0\1", 2));
        d.setColor(QStringLiteral("ColorBarColor12"), color);
        d.setSize(QStringLiteral("GridSize"), QSizeF(72, 72));
        d.setObject(QStringLiteral("VRL_OCRDisplayBoxesToRecognize"),
            PlistValue(PlistArray { PlistValue(qint64(0)) }));
        // written by the destructor
    }
    UserDefaults d(file());
    EXPECT_EQ(d.object(QStringLiteral("VRL_ScanAutoDeskew;")), PlistValue(false));
    EXPECT_EQ(d.object(QStringLiteral("registrationMarkPageGap")), PlistValue(7.5));
    EXPECT_EQ(d.object(QStringLiteral("RegistrationMarkPageGap")), PlistValue(9.0));
    EXPECT_EQ(d.object(QStringLiteral("PreferredUnits")), PlistValue(qint64(4)));
    EXPECT_EQ(d.stringFor(QStringLiteral("a/b group?")), QStringLiteral("slash kept"));
    EXPECT_EQ(d.stringFor(QStringLiteral("  Page List")), QStringLiteral("\tx"));
    // The key was stored with two leading spaces, and the trimmed spelling must not find it.
    EXPECT_FALSE(d.object(QStringLiteral("Page List")).isValid());
    EXPECT_EQ(d.dataFor(QStringLiteral("blob")), QByteArray("\0\1", 2));
    const QColor back = d.colorFor(QStringLiteral("ColorBarColor12"), Qt::black);
    // The colour is compared with a small tolerance, since its channels are rounded fractions and
    // 0.8 need not come back bit for bit.
    EXPECT_NEAR(back.greenF(), 1.0, 1e-3);
    EXPECT_NEAR(back.blueF(), 0.8, 1e-3);
    EXPECT_EQ(d.sizeFor(QStringLiteral("GridSize")), QSizeF(72, 72));
    EXPECT_EQ(d.object(QStringLiteral("VRL_OCRDisplayBoxesToRecognize")).at(0), PlistValue(qint64(0)));
    // The key set first is still first after the reload, so the file keeps the order of insertion.
    EXPECT_EQ(d.storedKeys().first(), QStringLiteral("VRL_ScanAutoDeskew;"));
    EXPECT_EQ(
        QDir(QFileInfo(file()).absolutePath()).entryList(QDir::Files), QStringList { "preferences.plist" });
}

TEST_F(UserDefaultsTest, StringsAndNumbersConvertAsThePlatformDoes)
{
    struct Case
    {
        const char* text;
        bool b;
        qint64 i;
        double d;
    };
    // The three conversions read the text separately. " 12abc" skips the blank and stops at the
    // letter, giving 12; "2e3" is 2 as an integer, which stops at the e, but 2000 as a double;
    // "YES" is true although its number is 0.
    const Case cases[] = {
        { "YES", true, 0, 0 },
        { "yes", true, 0, 0 },
        { "NO", false, 0, 0 },
        { "true", true, 0, 0 },
        { "1", true, 1, 1 },
        { "0", false, 0, 0 },
        { " 12abc", true, 12, 12 },
        { "-3.5", true, -3, -3.5 },
        { "007", true, 7, 7 },
        { "", false, 0, 0 },
        { "x1", false, 0, 0 },
        { "2e3", true, 2, 2000 },
    };
    UserDefaults d(file());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        d.setString(QStringLiteral("k"), QString::fromUtf8(c.text));
        EXPECT_EQ(d.boolFor(QStringLiteral("k")), c.b);
        EXPECT_EQ(d.integerFor(QStringLiteral("k")), c.i);
        EXPECT_DOUBLE_EQ(d.doubleFor(QStringLiteral("k")), c.d);
    }
    d.setDouble(QStringLiteral("n"), 0.5);
    EXPECT_EQ(d.stringFor(QStringLiteral("n")), QStringLiteral("0.5"));
    // Any number other than zero is true, and the integer is cut towards zero, so 0.5 is true and
    // yet 0.
    EXPECT_TRUE(d.boolFor(QStringLiteral("n")));
    EXPECT_EQ(d.integerFor(QStringLiteral("n")), 0);
}

TEST_F(UserDefaultsTest, AColourThatDoesNotDecodeFallsBackToTheFactoryColour)
{
    UserDefaults d(file());
    d.registerDefaults(factory());
    d.setObject(QStringLiteral("GridStepColor"), PlistValue(QByteArray("typedstream garbage")));
    const std::optional<QColor> c = d.colorFor(QStringLiteral("GridStepColor"));
    ASSERT_TRUE(c.has_value());
    // The alpha of 0.5 is that of the registered colour, so the answer came from there although a
    // stored value exists and hides it for object().
    EXPECT_NEAR(c->alphaF(), 0.5, 1e-3);
    // No usable factory colour either: the caller's fallback.
    d.setObject(QStringLiteral("Other"), PlistValue(QStringLiteral("red")));
    EXPECT_EQ(d.colorFor(QStringLiteral("Other"), Qt::green), QColor(Qt::green));
}

// The locale is passed to the constructor, so the result does not depend on the machine. The unit
// key is answered without having been stored or registered, and the two stores use separate files.
TEST_F(UserDefaultsTest, InchLocalesAnswerInches)
{
    EXPECT_TRUE(UserDefaults::isInchesLocale(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(UserDefaults::isInchesLocale(QLocale(QLocale::German, QLocale::Germany)));
    UserDefaults us(file(), QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.stringFor(QStringLiteral("AppleMeasurementUnits")), QStringLiteral("Inches"));
    UserDefaults fr(dir.filePath(QStringLiteral("fr.plist")), QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(fr.stringFor(QStringLiteral("AppleMeasurementUnits")), QStringLiteral("Centimeters"));
}

TEST_F(UserDefaultsTest, ChangesAreAnnouncedAndWrittenSoon)
{
    UserDefaults d(file());
    int changes = 0;
    QObject::connect(&d, &UserDefaults::valueChanged, [&] { ++changes; });
    QStringList posted;
    auto& nc = NotificationCenter::defaultCenter();
    // The observer listens to this store alone and is registered under the fixture's address,
    // which removeObserver uses below. It must be removed before the test ends, because its lambda
    // refers to a local list.
    nc.addObserver(this, UserDefaultsDidChangeNotification, &d,
        [&](const Notification& n) { posted << n.userInfo.value(QStringLiteral("key")).toString(); });
    d.setInteger(QStringLiteral("PreferredUnits"), 2);
    d.setInteger(QStringLiteral("PreferredUnits"), 2); // unchanged: no notice
    d.remove(QStringLiteral("PreferredUnits"));
    d.remove(QStringLiteral("PreferredUnits")); // nothing to remove: no notice
    nc.removeObserver(this);
    // Four calls make two real changes. The counts are checked before the event loop is run, so
    // both kinds of notice must arrive during the call itself.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(posted, (QStringList { "PreferredUnits", "PreferredUnits" }));

    d.setBool(QStringLiteral("SnapToGrid"), true);
    // Setting a value only schedules the write, so no file may exist yet, even after the earlier
    // changes.
    EXPECT_FALSE(QFile::exists(file()));
    // The write follows by itself once the event loop runs.
    EXPECT_TRUE(plat::EventPump::until([&] { return QFile::exists(file()); }));
}

TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideNotOverwritten)
{
    QDir().mkpath(QFileInfo(file()).absolutePath());
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The XML breaks off after a key, so it cannot be parsed. The store has to start empty and
    // still keep these bytes.
    f.write("<plist><dict><key>a</key>");
    f.close();
    // The warning is expected here and is muted to keep the test output readable; the rules are
    // global to the process, so they are cleared again afterwards.
    QLoggingCategory::setFilterRules(QStringLiteral("plat.store.defaults.warning=false"));
    {
        UserDefaults d(file());
        EXPECT_TRUE(d.storedKeys().isEmpty());
        d.setBool(QStringLiteral("a"), true);
    }
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(QFile::exists(file() + QStringLiteral(".unreadable")));
    // The block above ended with the destructor writing a fresh file under the original name,
    // which a new store can read normally.
    EXPECT_TRUE(UserDefaults(file()).boolFor(QStringLiteral("a")));

    // A file that cannot be written reports it and keeps the values.
    UserDefaults blocked(dir.filePath(QStringLiteral("plain-file/prefs.plist")));
    // A plain file now stands where the folder for prefs.plist would have to be, so the folder
    // cannot be made and the write fails for any user, whatever the permissions.
    QFile block(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.close();
    QLoggingCategory::setFilterRules(QStringLiteral("plat.store.defaults.warning=false"));
    blocked.setBool(QStringLiteral("x"), true);
    QString error;
    EXPECT_FALSE(blocked.synchronize(&error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(blocked.boolFor(QStringLiteral("x")));
    QFile::remove(dir.filePath(QStringLiteral("plain-file")));
    // No value was set since the failed attempt, so the store must still count the change as
    // unsaved and try again once the obstacle is gone.
    EXPECT_TRUE(blocked.synchronize());
    QLoggingCategory::setFilterRules(QString());
}

TEST_F(UserDefaultsTest, AnyThreadMayReadAndWrite)
{
    UserDefaults d(file());
    std::vector<std::unique_ptr<QThread>> threads;
    // Four threads write 200 keys each, from t0-0 to t3-199. No key is written twice, so a total
    // below 800 means a lost change. All of them also read t0-0 while the first thread may be
    // adding it.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back(QThread::create([&d, t] {
            for (int i = 0; i < 200; ++i) {
                d.setInteger(QStringLiteral("t%1-%2").arg(t).arg(i), i);
                (void)d.integerFor(QStringLiteral("t0-0"));
            }
        }));
        threads.back()->start();
    }
    // Waiting is needed before the counts are checked, and before the thread objects and the store
    // go away: destroying a QThread that still runs ends the program.
    for (auto& th : threads)
        th->wait();
    EXPECT_EQ(d.storedKeys().size(), 800);
    EXPECT_EQ(d.integerFor(QStringLiteral("t3-199")), 199);
    EXPECT_TRUE(d.synchronize());
    EXPECT_EQ(UserDefaults(file()).storedKeys().size(), 800);
}

// The addresses are compared because every caller must get the same store. The test only looks at
// it: this store works on the real preferences path, so a value set here could end up in that
// file.
TEST(UserDefaultsStandard, LivesInThePreferencesFile)
{
    EXPECT_EQ(UserDefaults::standard().filePath(), Paths::preferencesFile());
    EXPECT_EQ(&UserDefaults::standard(), &UserDefaults::standard());
}
