#include "settings/SettingRanges.h"

#include "TempAppDir.h"
#include "common/AppError.h"
#include "settings/Settings.h"

#include <QDir>
#include <gtest/gtest.h>

namespace {

// The ranges as documented for the operator; the table must hold exactly these.
struct Documented
{
    const char* key;
    int min;
    int max;
};
const Documented kDocumented[] = {
    {"NumCol", 1, 255}, {"PularLinhas", -1, 99},    {"TamFonte", 1, 72}, {"PrnImpressora", -1, 999},
    {"PrnTipo", 0, 2},  {"RelImpressora", -1, 999}, {"RelTipo", 0, 2},
};

class SettingRangesTest : public ::testing::Test
{
protected:
    // The value is taken as raw bytes and stands alone in [Config], so no other key can raise the
    // error.
    void Store(const QString& key, const QByteArray& value)
    {
        dir.write("Caixa01.ini", "[Config]\r\n" + key.toLatin1() + '=' + value + "\r\n");
    }
    // What the bounded reader gives with the default 5, or the error it raises.
    std::string Read(const QString& key)
    {
        // Number and error share one string, so a single comparison covers both outcomes. The
        // default is not range-checked: PrnTipo=0 gives 5 although its range ends at 2.
        try {
            return std::to_string(GetConfigIntInRange(key, 5));
        } catch (const AppError& e) {
            return "error: " + e.message().toStdString();
        }
    }
    std::string Message(const QString& key, const QString& value, int min, int max) const
    {
        // The arg calls bind to the last literal only, before the joining, so a percent sign in
        // the value or path is never taken for a placeholder.
        return ("error: A configuração " + key + '=' + value + " do arquivo " +
                QDir::toNativeSeparators(dir.file("Caixa01.ini")) +
                QStringLiteral(" está fora do intervalo permitido (%1 a %2). Corrija o arquivo "
                               "de configurações.")
                    .arg(min)
                    .arg(max))
            .toStdString();
    }

    TempAppDir dir;
};

TEST_F(SettingRangesTest, TableHoldsTheDocumentedRanges)
{
    // Equal sizes, together with finding every documented key below, rule out extra entries in the
    // table.
    ASSERT_EQ(SettingRanges().size(), qsizetype(std::size(kDocumented)));
    for (const Documented& d : kDocumented) {
        const auto found = std::find_if(SettingRanges().begin(), SettingRanges().end(),
                                        [&](const SettingRange& r) { return r.key == d.key; });
        // Stops the test here, because the next lines dereference found.
        ASSERT_NE(found, SettingRanges().end()) << d.key;
        EXPECT_EQ(found->min, d.min) << d.key;
        EXPECT_EQ(found->max, d.max) << d.key;
    }
}

// Each edge of each range: just outside raises naming key, value, range and file, just
// inside is read. 0 is never checked: like GetConfigInt, it reads as the default.
TEST_F(SettingRangesTest, EveryRangeHoldsAtItsEdges)
{
    for (const Documented& d : kDocumented) {
        const QString key = QString::fromLatin1(d.key);
        // NumCol gives 0, 1, 255 and 256: the default 5, then 1, then 255, then an error.
        // PularLinhas gives -2, -1, 99 and 100, with errors at both ends.
        for (int value : {d.min - 1, d.min, d.max, d.max + 1}) {
            SCOPED_TRACE(d.key + std::string("=") + std::to_string(value));
            Store(key, QByteArray::number(value));
            const bool inside = value >= d.min && value <= d.max;
            const std::string expected = value == 0 ? "5"
                                         : inside
                                             ? std::to_string(value)
                                             : Message(key, QString::number(value), d.min, d.max);
            EXPECT_EQ(Read(key), expected);
            if (inside || value == 0) {
                EXPECT_NO_THROW(CheckSettingRanges());
            } else {
                try {
                    CheckSettingRanges();
                    ADD_FAILURE() << "the check let it pass";
                } catch (const AppError& e) {
                    EXPECT_EQ("error: " + e.message().toStdString(), expected);
                }
            }
        }
    }
}

TEST_F(SettingRangesTest, StoredTextIsReadAsGetConfigIntReadsIt)
{
    // The word "out" marks rows that must raise the range error. 2147483648 is one more than the
    // largest int and must not fall back to 5 as "abc" does.
    const struct
    {
        QByteArray stored;
        std::string read; // with the default 5
    } cases[] = {
        {"", "5"},
        {"0", "5"},
        {"-0", "5"},
        {"abc", "5"},
        {"48x", "5"},
        {"0x30", "5"},
        {" 48 ", "48"},
        {"+48", "48"},
        {"2000000000", "out"},
        // Beyond an int is a number all the same, not text to ignore.
        {"2147483648", "out"},
        {"99999999999999999999999", "out"},
        {"-99999999999999999999999", "out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.constData());
        Store("NumCol", c.stored);
        const std::string read = Read("NumCol");
        // The message quotes the stored digits without outer blanks, not a converted number, so
        // even 99999999999999999999999 appears in full.
        if (c.read == "out")
            EXPECT_EQ(read, Message("NumCol", QString::fromLatin1(c.stored.trimmed()), 1, 255));
        else
            EXPECT_EQ(read, c.read);
    }
}

TEST_F(SettingRangesTest, CheckNamesTheFirstKeyOutOfRangeAndReadsNoOtherSection)
{
    // TamFonte=73 is also out of range and stands earlier in the file, yet PularLinhas is the one
    // named: the order of checking is not the order of the lines.
    dir.write("Caixa01.ini", "[Outra]\r\nNumCol=0\r\nPularLinhas=500\r\n"
                             "[Config]\r\nNumCol=48\r\nTamFonte=73\r\nPularLinhas=2000000000\r\n");
    try {
        CheckSettingRanges();
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_EQ("error: " + e.message().toStdString(),
                  Message("PularLinhas", "2000000000", -1, 99));
    }
    dir.write("Caixa01.ini", "[Outra]\r\nPularLinhas=500\r\n[Config]\r\nNumCol=48\r\n");
    EXPECT_NO_THROW(CheckSettingRanges());
    // The Config folder's file, when there is one, is the one named.
    ASSERT_TRUE(QDir(dir.path()).mkdir("Config"));
    // The file beside the folder is still valid, so an error here proves that the one inside
    // Config is read instead.
    dir.write("Config/Caixa01.ini", "[Config]\r\nTamFonte=-4\r\n");
    try {
        CheckSettingRanges();
        ADD_FAILURE() << "no error";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.message().contains(dir.file("Config/Caixa01.ini")))
            << e.message().toStdString();
    }
}

} // namespace
