/*
 * Tests a number field in two layers: the functions that turn a double into Brazilian notation and
 * back, then the widget that applies them as focus and keys come and go. Typing goes through a
 * filter, and leaving the field parses the text and writes it again in the current format, or
 * reports an error and keeps it. The widget tests need an active window with a second control,
 * because reformatting depends on real focus changes.
 */
#include "common/AppError.h"
#include "common/widgets/TRealEdit.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

// Lives at global scope so that GoogleTest finds it for QString. The quotes make padding visible,
// which many of the expected texts here differ by.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QLocale kBrazil(QLocale::Portuguese, QLocale::Brazil);

QString Spaces(int count)
{
    return QString(count, u' ');
}

struct FormatCase
{
    double value;
    TRealFormat kind;
    // Width and precision as "10.2", either of which may be missing. Without a width nothing is
    // padded, without a precision two decimals are written, and a negative width puts the padding
    // on the right.
    const char* size;
    QString expected;
};

TEST(RealText, FormatsInTheBrazilianNotation)
{
    // In the first case "1.234,50" has 8 characters, so a width of 10 adds two spaces. Rounding
    // works on the exact value of the double: 0.125 is a true half and goes up to 0,13.
    const FormatCase cases[] = {
        {1234.5, fNumber, "10.2", Spaces(2) + "1.234,50"},
        {0, fNumber, "10.2", Spaces(6) + "0,00"},
        {-5.5, fNumber, "10.2", Spaces(5) + "-5,50"},
        {1, fNumber, "10.0", Spaces(9) + "1"},
        {1234, fNumber, "10.0", Spaces(5) + "1.234"},
        {1234567.891, fNumber, "10.2", "1.234.567,89"}, // longer than the width: not cut
        {2.5, fNumber, "10.0", Spaces(9) + "3"},        // halves away from zero
        {-2.5, fNumber, "10.0", Spaces(8) + "-3"},
        {0.125, fNumber, ".2", "0,13"},
        {999.995, fNumber, "", "1.000,00"}, // carries into a new group; 999.995 is above the half
        {1234.5, fFixed, "10.2", Spaces(3) + "1234,50"},
        {1234567, fFixed, ".0", "1234567"},
        {1234.5, fNumber, "-10.2", "1.234,50" + Spaces(2)},
        {1234.5, fNumber, "3", "1.234,50"},
        {-0.001, fNumber, "10.2", Spaces(6) + "0,00"}, // no sign on a zero
        {1e20, fNumber, ".0", "100.000.000.000.000.000.000"},
        {0.1, fNumber, ".20", "0,10000000000000000555"}, // the double itself, digit for digit
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(FormatRealText(c.value, c.kind, c.size, kBrazil), c.expected)
            << c.value << " %" << c.size;
}

TEST(RealText, MoneyFollowsTheLocaleAndReadsBack)
{
    // Where the sign and the symbol stand comes from the locale data, so the test looks for the
    // parts and then checks that the parser reads the whole text back.
    const QString positive = FormatRealText(1234.5, fMoney, "", kBrazil);
    const QString negative = FormatRealText(-1234.5, fMoney, "", kBrazil);
    EXPECT_TRUE(positive.contains("R$")) << positive.toStdString();
    EXPECT_TRUE(positive.contains("1.234,50")) << positive.toStdString();
    EXPECT_TRUE(negative.contains("-")) << negative.toStdString();
    EXPECT_DOUBLE_EQ(ParseRealText(positive, kBrazil), 1234.5);
    EXPECT_DOUBLE_EQ(ParseRealText(negative, kBrazil), -1234.5);
    EXPECT_EQ(FormatRealText(3, fMoney, "12.1", kBrazil).size(), 12);
}

TEST(RealText, RejectsASizeThatIsNoWidthAndPrecision)
{
    // The message quotes the size between a percent sign and an n, so "abc" appears as '%abcn'.
    // "999999" consists of digits alone and still fails, so the width has an upper limit.
    for (const char* size : {"abc", "10.2x", "10,2", "*.2", "1.2.3", "999999"}) {
        try {
            FormatRealText(1, fNumber, size, kBrazil);
            ADD_FAILURE() << size;
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(),
                      QString("Formato '%%1n' inválido ou incompatível com o argumento").arg(size));
        }
    }
}

struct ParseCase
{
    QString text;
    double expected;
};

TEST(RealText, ReadsTheBrazilianNotation)
{
    // Spaces, points and a currency symbol go before the number is read: "-R$ 1.234,50" becomes
    // "-1234,50". An empty text, a lone sign or a lone comma counts as 0.
    const ParseCase cases[] = {
        {Spaces(2) + "1.234,50", 1234.5},
        {"", 0},
        {"-", 0},
        {",", 0},
        {"1.5", 15}, // the thousand separator is dropped wherever it stands
        {"R$ 12,00", 12},
        {"-R$ 1.234,50", -1234.5},
        {"+7", 7},
        {",5", 0.5},
        {"5,", 5},
        {"1,5E3", 1500},
        {"25e-1", 2.5},
        {"1 2 3", 123},
        {"1e-400", 0}, // too small to hold
    };
    for (const ParseCase& c : cases)
        EXPECT_DOUBLE_EQ(ParseRealText(c.text, kBrazil), c.expected) << c.text.toStdString();
}

TEST(RealText, RejectsWhatIsNoNumber)
{
    // The second text is what the message shows, after the cleaning: "1.234,5 %" turns into
    // "1234,5%". One currency symbol is removed, so a second one remains and fails. A lone "-"
    // reads as 0, but " - " with spaces around it is refused. Too large a number is an error,
    // while one too small gives 0.
    const std::pair<QString, QString> cases[] = {
        {"12,3,4", "12,3,4"}, {"abc", "abc"},     {"R$ R$ 1", "R$1"},       {" - ", "-"},
        {"1e", "1e"},         {"1e999", "1e999"}, {"--1", "--1"},           {"1-", "1-"},
        {"e5", "e5"},         {"0x10", "0x10"},   {"1.234,5 %", "1234,5%"},
    };
    for (const auto& [text, shown] : cases) {
        try {
            ParseRealText(text, kBrazil);
            ADD_FAILURE() << text.toStdString();
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), "'" + shown + "' não é um número válido");
        }
    }
}

// A window with the field and a second control to move the focus to.
class RealEditTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        errors.clear();
        // The handler is shared by the whole class and captures this fixture, so TearDown has to
        // remove it before the fixture is destroyed.
        TRealEdit::SetErrorHandler(
            [this](QWidget*, const QString& message) { errors.append(message); });
        window.resize(300, 100);
        field = new TRealEdit(&window);
        other = new QLineEdit(&window);
        other->move(0, 50);
        window.show();
        window.activateWindow();
        // Focus events depend on an active window. A failed assertion here keeps the test body
        // from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void TearDown() override { TRealEdit::SetErrorHandler({}); }

    // Moves the focus away first, so that the field gains it anew even if it had it already. The
    // text is set while the field is unfocused, and the events are processed so that posted work
    // is done before the checks.
    void Enter(const QString& text)
    {
        other->setFocus(Qt::TabFocusReason);
        field->setText(text);
        field->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void Leave()
    {
        other->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }

    QWidget window;
    TRealEdit* field = nullptr;
    QLineEdit* other = nullptr;
    QStringList errors;
};

TEST_F(RealEditTest, StartsAsAnEmptyPriceField)
{
    TRealEdit fresh;
    // The starting text has no padding, unlike a 0 written through the same "10.2" format, which
    // gets six spaces in front.
    EXPECT_EQ(fresh.text(), "0,00");
    EXPECT_EQ(fresh.FormatSize(), "10.2");
    EXPECT_EQ(fresh.FormatReal(), fNumber);
    EXPECT_EQ(fresh.size(), QSize(121, 21));
    EXPECT_TRUE(fresh.alignment() & Qt::AlignRight);
}

TEST_F(RealEditTest, ChangingTheFormatKeepsTheTextUntilTheValueIsWritten)
{
    field->SetValue(1234.5);
    field->SetFormatSize("10.0");
    field->SetFormatReal(fFixed);
    EXPECT_EQ(field->text(), Spaces(2) + "1.234,50");
    // Value reads 1234.5 from the old text, and writing it back applies the new format: fixed
    // without decimals, the half goes up to 1235 and no thousand separator appears.
    field->SetValue(field->Value());
    EXPECT_EQ(field->text(), Spaces(6) + "1235");
}

TEST_F(RealEditTest, GainingTheFocusSelectsAllAndLosingItReformats)
{
    Enter("1234,5");
    int exits = 0;
    QObject::connect(field, &TRealEdit::Exited, [&] { ++exits; });
    EXPECT_EQ(field->selectedText(), "1234,5");
    Leave();
    EXPECT_EQ(field->text(), Spaces(2) + "1.234,50");
    EXPECT_EQ(exits, 1);

    field->SetFormatSize("10.0");
    Enter("2,5"); // a quantity of 2,5 vouchers is 3 once the field is left
    Leave();
    EXPECT_EQ(field->text(), Spaces(9) + "3");
    // The value comes from the text shown, so what the format rounded away is lost: 3, no longer
    // 2,5.
    EXPECT_DOUBLE_EQ(field->Value(), 3);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RealEditTest, AnUnreadableTextIsReportedAndStays)
{
    Enter("12,3,4");
    int exits = 0;
    QObject::connect(field, &TRealEdit::Exited, [&] { ++exits; });
    Leave();
    QApplication::processEvents();
    EXPECT_EQ(field->text(), "12,3,4");
    EXPECT_EQ(errors, QStringList{"'12,3,4' não é um número válido"});
    EXPECT_EQ(exits, 0);
    EXPECT_THROW(field->Value(), AppError);
}

TEST_F(RealEditTest, AnotherWindowTakingTheFocusIsNoExit)
{
    Enter("12,3,4");
    // A window of its own, without a parent. Losing the focus to it must neither reformat nor
    // report, so the unreadable text stays and no error arrives.
    QWidget popup;
    popup.show();
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    QApplication::processEvents();
    EXPECT_EQ(field->text(), "12,3,4");
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(RealEditTest, AReusedWindowSelectsTheFieldAgain)
{
    // A dialog that is hidden and shown again with the field focused, as the quantity
    // dialog is, has its text selected so that typing replaces it.
    Enter("1");
    // Clears the selection, so that the one found at the end must come from showing the window
    // again.
    field->deselect();
    window.hide();
    QWidget main; // the window that is active meanwhile
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    field->SetValue(1);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), field->text());
}

struct TypingCase
{
    const char* name;
    QString text;
    bool selectAll; // as right after gaining the focus
    int cursor;     // caret position when not everything is selected
    QList<QPair<Qt::Key, QChar>> keys;
    QString expected;
};

TEST_F(RealEditTest, FiltersTypedCharacters)
{
    // A comma already in the text blocks another one even when it is selected and would be
    // replaced. A minus is accepted in an empty field or over a fully selected text, but not
    // beside an existing digit.
    const TypingCase cases[] = {
        {"a point becomes a comma",
         "1",
         false,
         1,
         {{Qt::Key_Period, u'.'}, {Qt::Key_5, u'5'}},
         "1,5"},
        {"a second comma is dropped", "1,5", false, 3, {{Qt::Key_Comma, u','}}, "1,5"},
        {"also over a selection", "1,5", true, 0, {{Qt::Key_Comma, u','}}, "1,5"},
        {"also as a point", "1,5", false, 1, {{Qt::Key_Period, u'.'}}, "1,5"},
        {"minus replaces a selected text",
         "12,00",
         true,
         0,
         {{Qt::Key_Minus, u'-'}, {Qt::Key_7, u'7'}},
         "-7"},
        {"minus starts an empty field", "", false, 0, {{Qt::Key_Minus, u'-'}}, "-"},
        {"minus inside a number is dropped", "5", false, 1, {{Qt::Key_Minus, u'-'}}, "5"},
        {"minus in front of a number is dropped", "5", false, 0, {{Qt::Key_Minus, u'-'}}, "5"},
        {"letters, percent and others are dropped",
         "5",
         false,
         1,
         {{Qt::Key_A, u'a'},
          {Qt::Key_Percent, u'%'},
          {Qt::Key_Plus, u'+'},
          {Qt::Key_E, u'E'},
          {Qt::Key_Space, u' '},
          {Qt::Key_unknown, QChar(0x00E9)},
          {Qt::Key_unknown, QChar(0x20AC)}},
         "5"},
        {"digits replace the selection",
         "0,00",
         true,
         0,
         {{Qt::Key_4, u'4'}, {Qt::Key_2, u'2'}},
         "42"},
        {"backspace deletes", "123", false, 3, {{Qt::Key_Backspace, QChar(8)}}, "12"},
    };
    for (const TypingCase& c : cases) {
        field->setText(c.text);
        if (c.selectAll)
            field->selectAll();
        else
            field->setCursorPosition(c.cursor);
        for (const auto& [key, ch] : c.keys) {
            // Sent straight to the field with the character as the event's text, so characters
            // without a key code of their own, such as U+20AC, can be tested too.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
        }
        EXPECT_EQ(field->text(), c.expected) << c.name;
    }
}

TEST_F(RealEditTest, DroppedKeysReachTheWindow)
{
    // Control characters are not typed into the field; the window sees them.
    struct Key
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    const Key keys[] = {
        {Qt::Key_Escape, Qt::NoModifier, QString(QChar(27))},
        {Qt::Key_V, Qt::ControlModifier, QString(QChar(22))},
        {Qt::Key_A, Qt::NoModifier, "a"},
    };
    for (const Key& k : keys) {
        field->setText("5");
        QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.text);
        QApplication::sendEvent(field, &press);
        // Qt offers an ignored key event to the parent widget, which is how Escape can reach a
        // dialog around the field.
        EXPECT_FALSE(press.isAccepted()) << k.key;
        EXPECT_EQ(field->text(), "5");
    }

    bool returned = false;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { returned = true; });
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(field, &enter);
    EXPECT_TRUE(returned);
    EXPECT_EQ(field->text(), "5");
}

TEST_F(RealEditTest, SelectAllThenTypingReplacesTheText)
{
    // As after a click in the field: the caret inside, nothing selected. Without the
    // selection "7,50" would become "7500,00", the comma dropped as a second one.
    field->setText("0,00");
    field->setCursorPosition(0);
    // Ctrl+A also arrives as a control character, yet unlike Ctrl+V above it has to be handled by
    // the field and accepted.
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
    QApplication::sendEvent(field, &selectAll);
    EXPECT_TRUE(selectAll.isAccepted());
    EXPECT_EQ(field->selectedText(), "0,00");
    QTest::keyClicks(field, "7,50");
    EXPECT_EQ(field->text(), "7,50");
    EXPECT_DOUBLE_EQ(field->Value(), 7.5);
}

TEST_F(RealEditTest, TypingThroughTheKeyboard)
{
    field->SetFormatSize("10.2");
    field->SetValue(0);
    Enter(field->text());
    // Enter has selected the old text, so the minus may replace it, and the point becomes a comma.
    // Typing is not held to two decimals; leaving the field rounds 1234,567 to 1.234,57.
    QTest::keyClicks(field, "-1234.567");
    EXPECT_EQ(field->text(), "-1234,567");
    Leave();
    EXPECT_EQ(field->text(), Spaces(1) + "-1.234,57");
}

} // namespace
