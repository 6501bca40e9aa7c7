#include "common/widgets/MessDlgs.h"

#include "common/AppError.h"
#include "common/widgets/TMessageForm.h"
#include "common/widgets/TXiButton.h"
#include "common/widgets/TXiPanel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

// GoogleTest calls this to show a QString in a failure text. It stands at global scope, where
// argument-dependent lookup finds it for QString; RealEditTest.cpp holds the definition, so both
// files are linked into one program.
void PrintTo(const QString& text, std::ostream* out);

namespace {

// Ors one bit per button, so neither the order of the list nor a repeated button matters. An empty
// list gives 0, a dialog without buttons.
constexpr TMessDlgButtons Set(std::initializer_list<TMessDlgButton> buttons)
{
    TMessDlgButtons set = 0;
    for (TMessDlgButton button : buttons)
        set |= MessDlgButtonBit(button);
    return set;
}

const TMessDlgButtons kYesNo = 3;

// Fixed numbers in place of a real font and screen, so that the expected pixels can be worked out
// by hand. Members left alone keep their defaults, which the tests expect to mean an icon, a
// border, no frame size and no rounding.
TMessDlgMetrics ExampleMetrics()
{
    TMessDlgMetrics metrics;
    metrics.CharSize = QSize(6, 13);
    metrics.TextSize = QSize(180, 13);
    metrics.ScreenSize = QSize(1024, 768);
    return metrics;
}

TEST(MessDlgLayout, WorkedExample)
{
    const TMessDlgLayout layout = MessDlgLayout(ExampleMetrics(), kYesNo);
    // The spacings fit quarters of the character width and eighths of its height: 8 units give 12
    // and 13, 10 give 15 and 16.25, 50 by 14 give 75 and 22.75, and 4 give 6. Fractions go to the
    // nearest pixel.
    EXPECT_EQ(layout.HM, 12);
    EXPECT_EQ(layout.VM, 13);
    EXPECT_EQ(layout.HS, 15);
    EXPECT_EQ(layout.VS, 16); // 16.25
    EXPECT_EQ(layout.BW, 75);
    EXPECT_EQ(layout.BH, 23); // 22.75
    EXPECT_EQ(layout.BS, 6);
    // Width is margin 12, icon 32, gap 15, text 180 and margin 12. Height is margin 13, icon 32,
    // gap 16, button 23 and margin 13; the icon counts because it is taller than the 13 pixel
    // text.
    EXPECT_EQ(layout.Client, QSize(251, 97));
    EXPECT_EQ(layout.WindowClient, QSize(251, 97));
    EXPECT_EQ(layout.Icon, QRect(12, 13, 32, 32));
    EXPECT_EQ(layout.Label, QRect(59, 13, 180, 26));
    ASSERT_EQ(layout.Buttons.size(), 2);
    EXPECT_EQ(layout.Buttons[0].Button, dbYes);
    // The row is 75 + 6 + 75 = 156 wide, and (251 - 156) / 2 = 47.5 is cut to 47. The second
    // button follows at 47 + 75 + 6 = 128; both stand at 13 + 32 + 16 = 61.
    EXPECT_EQ(layout.Buttons[0].Bounds, QRect(47, 61, 75, 23));
    EXPECT_EQ(layout.Buttons[1].Button, dbNo);
    EXPECT_EQ(layout.Buttons[1].Bounds, QRect(128, 61, 75, 23));
    EXPECT_EQ(layout.DefaultButton, dbYes);
    EXPECT_EQ(layout.CancelButton, dbNo);
    EXPECT_EQ(layout.Outer, QRect(512 - 125, 384 - 48, 251, 97));
}

TEST(MessDlgLayout, FrameAndRoundedOutline)
{
    TMessDlgMetrics metrics = ExampleMetrics();
    metrics.FrameSize = QSize(16, 39);
    TMessDlgLayout framed = MessDlgLayout(metrics, kYesNo);
    EXPECT_EQ(framed.Outer, QRect(512 - 267 / 2, 384 - 136 / 2, 267, 136));
    EXPECT_EQ(framed.WindowClient, QSize(251, 97));

    metrics.Rounded = true; // the frame goes, and with it the caption bar's 35 pixels
    const TMessDlgLayout rounded = MessDlgLayout(metrics, kYesNo);
    // Rounding keeps the top left corner of the framed window instead of centring again, and 136 -
    // 35 leaves a height of 101. The client then covers that whole outer size.
    EXPECT_EQ(rounded.Outer, QRect(framed.Outer.topLeft(), QSize(267, 101)));
    EXPECT_EQ(rounded.WindowClient, QSize(267, 101));
    EXPECT_EQ(rounded.Buttons[0].Bounds, framed.Buttons[0].Bounds);

    metrics.FrameSize = QSize(2, 20); // a thin frame never cuts into the buttons
    // The outer height would be 97 + 20 = 117, and 117 - 35 = 82 would cut into the buttons, which
    // end at 61 + 23 = 84. The height therefore stops at the 97 the content needs.
    EXPECT_EQ(MessDlgLayout(metrics, kYesNo).WindowClient, QSize(253, 97));

    metrics.Border = false; // no frame to lose
    metrics.FrameSize = QSize(16, 39);
    EXPECT_EQ(MessDlgLayout(metrics, kYesNo).WindowClient, QSize(251, 97));
}

TEST(MessDlgLayout, WithoutIconOrButtons)
{
    TMessDlgMetrics metrics = ExampleMetrics();
    metrics.HasIcon = false;
    TMessDlgLayout layout = MessDlgLayout(metrics, kYesNo);
    EXPECT_TRUE(layout.Icon.isEmpty());
    EXPECT_EQ(layout.Label, QRect(12, 13, 180, 26));
    EXPECT_EQ(layout.Client, QSize(180 + 24, 13 + 23 + 16 + 26)); // the text sets the height
    EXPECT_EQ(layout.Buttons[0].Bounds.top(), 13 + 13 + 16);

    metrics.HasIcon = true;
    layout = MessDlgLayout(metrics, 0);
    EXPECT_TRUE(layout.Buttons.isEmpty());
    EXPECT_EQ(layout.Client, QSize(227 + 24, 97)); // the button row's height stays

    // Bits 12 to 15 are no buttons.
    EXPECT_TRUE(MessDlgLayout(metrics, 0xF000).Buttons.isEmpty());

    // A button row wider than the text sets the width.
    layout = MessDlgLayout(metrics, 0x0FFF);
    // Twelve buttons and eleven gaps make 966, more than the 227 of icon, gap and text, and two
    // margins bring it to 990. The row then starts right at the margin.
    EXPECT_EQ(layout.Client.width(), 12 * 75 + 11 * 6 + 24);
    EXPECT_EQ(layout.Buttons.first().Bounds.left(), 12);
    EXPECT_EQ(layout.Buttons.last().Button, dbCancel2);
}

// The table fixes the order of preference. OK is the default ahead of Yes, and Retry serves when
// neither is there; Cancel is the cancel button ahead of No, and a lone OK takes both roles. A
// value of -1 means that no button in the set fits the role.
TEST(MessDlgLayout, DefaultAndCancelButtons)
{
    struct Case
    {
        const char* name;
        TMessDlgButtons buttons;
        int defaultButton;
        int cancelButton;
    };
    const Case cases[] = {
        {"yes no", kYesNo, dbYes, dbNo},
        {"ok alone is both", Set({dbOK}), dbOK, dbOK},
        {"abort retry ignore", Set({dbAbort, dbRetry, dbIgnore}), dbRetry, -1},
        {"yes no cancel", Set({dbYes, dbNo, dbCancel}), dbYes, dbCancel},
        {"ok cancel", Set({dbOK, dbCancel}), dbOK, dbCancel},
        {"ok over yes", Set({dbYes, dbOK}), dbOK, dbOK},
        {"none", 0, -1, -1},
        {"the second cancel is never chosen", Set({dbIgnore, dbCancel2}), -1, -1},
        {"help alone", Set({dbHelp}), -1, -1},
    };
    for (const Case& c : cases) {
        const TMessDlgLayout layout = MessDlgLayout(ExampleMetrics(), c.buttons);
        EXPECT_EQ(layout.DefaultButton, c.defaultButton) << c.name;
        EXPECT_EQ(layout.CancelButton, c.cancelButton) << c.name;
    }
}

QColor Pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

TEST(GradientFill, DefaultColoursTopToBottom)
{
    // 101 rows make 100 steps, so the last row lands exactly on the second colour and row 50
    // halfway: red runs from 157 to 61 and is 109 there.
    QImage image(20, 101, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A thick dashed pen and antialiasing would spoil lines drawn with them, so the fill must not
    // paint with the caller's settings, yet has to leave them in place afterwards.
    const QPen pen(QColor(1, 2, 3), 5, Qt::DashLine);
    painter.setPen(pen);
    GradientFill(painter, image.rect(), false, {MessDlgGradientColor1, MessDlgGradientColor2});
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_TRUE(painter.testRenderHint(QPainter::Antialiasing));
    painter.end();

    // Channels are cut, not rounded: in row 1 green is 185 - 36 / 100 = 184.64, and 184 is
    // expected.
    const std::pair<int, QColor> rows[] = {
        {0, QColor(157, 185, 235)},
        {1, QColor(156, 184, 235)},
        {50, QColor(109, 167, 245)},
        {100, QColor(61, 149, 255)},
    };
    for (const auto& [row, colour] : rows) {
        EXPECT_EQ(Pixel(image, 0, row), colour) << row;
        EXPECT_EQ(Pixel(image, 19, row), colour) << row;
    }
}

TEST(GradientFill, SegmentsAlongX)
{
    // Three colours over five columns: 0, 1, 2 run from the first to the second and
    // 2, 3, 4 from the second to the third. Columns around the rectangle stay untouched.
    QImage image(9, 6, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Colours are packed with red in the low byte, so 0x0000C8 is a red of 200. The rectangle
    // covers columns 2 to 6 and rows 1 to 4; column 4 is both the end of the first segment and the
    // start of the second.
    GradientFill(painter, QRect(2, 1, 5, 4), true, {0x000000, 0x0000C8, 0xC8C8C8});
    painter.end();

    const std::pair<int, QColor> columns[] = {
        {2, QColor(0, 0, 0)},       {3, QColor(100, 0, 0)},     {4, QColor(200, 0, 0)},
        {5, QColor(200, 100, 100)}, {6, QColor(200, 200, 200)},
    };
    for (const auto& [column, colour] : columns) {
        EXPECT_EQ(Pixel(image, column, 1), colour) << column;
        EXPECT_EQ(Pixel(image, column, 4), colour) << column;
        EXPECT_EQ(Pixel(image, column, 0), QColor(Qt::white)) << column;
        EXPECT_EQ(Pixel(image, column, 5), QColor(Qt::white)) << column;
    }
    EXPECT_EQ(Pixel(image, 1, 2), QColor(Qt::white));
    EXPECT_EQ(Pixel(image, 7, 2), QColor(Qt::white));
}

TEST(GradientFill, SystemColoursAreResolved)
{
    const QColor base = QGuiApplication::palette().color(QPalette::Base);
    // With 0xFF in the high byte the value refers to a system colour, here the palette's Base, and
    // comes back as plain channels with red lowest. With a zero high byte it passes through
    // unchanged.
    EXPECT_EQ(MessDlgColorToRgb(0xFF000005),
              quint32(base.red() | base.green() << 8 | base.blue() << 16));
    EXPECT_EQ(MessDlgColorToRgb(0x00123456), 0x00123456u);

    QImage image(1, 2, QImage::Format_RGB32);
    QPainter painter(&image);
    GradientFill(painter, image.rect(), false, {0xFF000005, 0x000000FF});
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), base);
}

TEST(GradientFill, NeedsTwoColoursAndAnArea)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image;
    QPainter painter(&image);
    for (const QList<quint32>& colours : {QList<quint32>{}, QList<quint32>{0x0000FF}}) {
        try {
            GradientFill(painter, image.rect(), false, colours);
            ADD_FAILURE() << colours.size();
        } catch (const AppError& error) {
            EXPECT_EQ(error.message(), "Um degradê precisa de pelo menos duas cores.");
        }
    }
    GradientFill(painter, QRect(1, 1, 0, 0), false, {0x0000FF, 0x00FF00});
    GradientFill(painter, QRect(1, 1, 2, 2), true, {0x0000FF, 0x00FF00, 0xFF0000, 0});
    painter.end();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(3, 3), QColor(Qt::white));
    EXPECT_EQ(Pixel(before, 0, 0), Pixel(image, 0, 0));
}

// Every dialog test starts from the default look and leaves it so.
class MessDlgTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetMessDlgSettings(); }
    // Settings and handlers outlive a test, and the hooks set below capture local variables by
    // reference. A later call through an old hook would touch variables that are gone.
    void TearDown() override
    {
        ResetMessDlgSettings();
        SetMessDlgHook({});
        TMessageForm::SetHelpHandler({});
    }

    // Builds the form without running it. CreateMessDlg returns a raw pointer that the unique_ptr
    // takes over, so assigning a new form to the same variable deletes the previous one.
    static std::unique_ptr<TMessageForm> Build(const QString& msg, TMessDlgKind kind,
                                               TMessDlgButtons buttons, int lang = lgPortuguese)
    {
        return std::unique_ptr<TMessageForm>(CreateMessDlg(msg, kind, buttons, lang));
    }
    static QPushButton* Button(const TMessageForm& form, const QString& name)
    {
        return form.findChild<QPushButton*>(name);
    }
    // Lists the texts in the order in which findChildren returns the buttons. The expected lists
    // rely on that being the order of the bits in the set.
    static QStringList Captions(const TMessageForm& form)
    {
        QStringList captions;
        for (QPushButton* button : form.findChildren<QPushButton*>())
            captions.append(button->text());
        return captions;
    }
};

TEST_F(MessDlgTest, DeletionConfirmation)
{
    const auto form = Build("Confirma a Exclusão do Registro?", dkConfirmation, kYesNo);
    EXPECT_EQ(form->windowTitle(), "Confirmação");
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->minimumSize(), form->maximumSize());

    const auto* image = form->findChild<QLabel*>("Image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->property("StockIcon").toInt(), 32514);
    EXPECT_EQ(image->size(), QSize(32, 32));
    const auto* message = form->findChild<QLabel*>("Message");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), "Confirma a Exclusão do Registro?");
    EXPECT_GT(message->x(), image->geometry().right());

    QPushButton* yes = Button(*form, "Yes");
    QPushButton* no = Button(*form, "No");
    ASSERT_TRUE(yes && no);
    EXPECT_EQ(Captions(*form), (QStringList{"Sim", "Não"}));
    EXPECT_LT(yes->x(), no->x());
    EXPECT_TRUE(yes->isDefault());
    EXPECT_EQ(form->DefaultButton(), yes);
    EXPECT_EQ(form->CancelButton(), no);
    // The button row is centred and below the icon and the text.
    EXPECT_NEAR(yes->x(), form->width() - no->geometry().right() - 1, 1);
    EXPECT_GT(yes->y(), image->geometry().bottom());
}

TEST_F(MessDlgTest, CaptionsFollowTheLanguage)
{
    struct Case
    {
        int lang;
        TMessDlgKind kind;
        QString title;
        QStringList captions;
    };
    const Case cases[] = {
        {lgPortuguese, dkWarning, "Aviso", {"OK", "Cancelar"}},
        {lgEnglish, dkError, "Error", {"OK", "Cancel"}},
        {10, dkConfirmation, "Confirm", {"OK", "Cancel"}},
        {255, dkInformation, "Information", {"OK", "Cancel"}},
        {lgRussian, dkConfirmation, "Подтверждение", {"OK", "Отмена"}},
        {lgGreek, dkWarning, "Προσοχή!", {"Εντάξει", "Άκυρο"}},
        {lgTurkish, dkError, "Hata", {"TAMAM", "Vazgeç"}},
    };
    for (const Case& c : cases) {
        const auto form = Build("x", c.kind, Set({dbOK, dbCancel}), c.lang);
        EXPECT_EQ(form->windowTitle(), c.title) << c.lang;
        EXPECT_EQ(Captions(*form), c.captions) << c.lang;
    }

    // These twelve bits are the full set of buttons, so the list fixes the caption order. Cancelar
    // appears twice, for dbCancel and for dbCancel2.
    const auto all = Build("x", dkWarning, 0x0FFF, lgPortuguese);
    EXPECT_EQ(Captions(*all),
              (QStringList{"Sim", "Não", "OK", "Cancelar", "Abortar", "Tentar Novamente", "Ignorar",
                           "Todos", "Não para Todos", "Sim para Todos", "Ajuda", "Cancelar"}));
}

// The layout the dialog's own font asks for, measured as the desktop measures.
TMessDlgLayout ExpectedLayout(const TMessageForm& form, const QString& msg, bool hasIcon,
                              TMessDlgButtons buttons)
{
    const QFontMetrics metrics(form.font());
    const QSize screen = QGuiApplication::primaryScreen()->size();
    TMessDlgMetrics m;
    // The character width is an average over the 52 letters in whole pixels: a total advance of
    // 370 gives 7, the remainder being dropped.
    m.CharSize = QSize(
        metrics.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52,
        metrics.height());
    // The text may take half the screen's width before it wraps. The height of 0 sets no limit,
    // since the result may be taller than the rectangle passed in.
    m.TextSize =
        metrics.boundingRect(QRect(0, 0, screen.width() / 2, 0), Qt::TextWordWrap, msg).size();
    m.ScreenSize = screen;
    m.HasIcon = hasIcon;
    return MessDlgLayout(m, buttons);
}

TEST_F(MessDlgTest, BuiltDialogFollowsTheLayout)
{
    QGuiApplication::setApplicationDisplayName("Fichas");
    struct Case
    {
        QString msg;
        TMessDlgKind kind;
        TMessDlgButtons buttons;
    };
    const Case cases[] = {
        {"Confirma a Exclusão do Registro?", dkConfirmation, kYesNo},
        {"Uma linha", dkCustom, Set({dbOK})}, // no icon: the text starts at the margin
        {"Primeira linha\nsegunda\nterceira\nquarta", dkWarning, Set({dbAbort, dbRetry, dbIgnore})},
        {"Sem botões", dkError, 0},
    };
    for (const Case& c : cases) {
        const auto form = Build(c.msg, c.kind, c.buttons);
        const TMessDlgLayout layout = ExpectedLayout(*form, c.msg, c.kind != dkCustom, c.buttons);
        EXPECT_EQ(form->size(), layout.Client) << c.msg.toStdString();
        EXPECT_EQ(form->findChild<QLabel*>("Message")->geometry(), layout.Label)
            << c.msg.toStdString();
        const auto* image = form->findChild<QLabel*>("Image");
        // Without an icon there is no Image label, and a default QRect stands in for its geometry.
        // The layout has to return that same null rectangle, not just some empty one.
        EXPECT_EQ(image ? image->geometry() : QRect(), layout.Icon) << c.msg.toStdString();
        const auto buttons = form->findChildren<QPushButton*>();
        // The loop below indexes both lists together, so unequal sizes have to end the test here.
        ASSERT_EQ(buttons.size(), layout.Buttons.size());
        for (int i = 0; i < buttons.size(); ++i) {
            EXPECT_EQ(buttons[i]->geometry(), layout.Buttons[i].Bounds) << c.msg.toStdString() << i;
            EXPECT_EQ(buttons[i]->objectName(), MessDlgButtonName(layout.Buttons[i].Button));
        }
    }
    const auto custom = Build("Uma linha", dkCustom, Set({dbOK}));
    EXPECT_EQ(custom->windowTitle(), "Fichas");
    EXPECT_EQ(custom->findChild<QLabel*>("Image"), nullptr);
}

TEST_F(MessDlgTest, LongMessagesWrapAtHalfTheScreen)
{
    const int limit = QGuiApplication::primaryScreen()->size().width() / 2;
    const auto form = Build(QString("palavra ").repeated(200), dkWarning, Set({dbOK}));
    const auto* message = form->findChild<QLabel*>("Message");
    EXPECT_LE(message->width(), limit);
    EXPECT_GT(message->width(), limit / 2);
    EXPECT_GT(message->height(), 4 * message->fontMetrics().height());

    // A word longer than the limit is not split and widens the window.
    const auto wide = Build(QString(limit / 2, u'W'), dkWarning, Set({dbOK}));
    // The word has limit / 2 letters, so it passes the limit once a W is wider than 2 pixels: with
    // a limit of 400, 200 letters of 10 pixels take 2000.
    EXPECT_GT(wide->findChild<QLabel*>("Message")->width(), limit);
}

TEST_F(MessDlgTest, LooksOfTheModule)
{
    MessDlgRounded = true;
    auto form = Build("x", dkWarning, kYesNo);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    // The mask is the visible outline. It leaves out (0, 0), (1, 1) and the opposite corner but
    // keeps the middle of the edges, which tells a rounded shape from a rectangle.
    const QRegion mask = form->mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(form->width() - 1, form->height() - 1)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));
    EXPECT_TRUE(mask.contains(QPoint(form->width() / 2, 0)));
    EXPECT_TRUE(mask.contains(QPoint(0, form->height() / 2)));
    EXPECT_TRUE(mask.contains(QPoint(form->width() / 2, form->height() / 2)));
    for (QPushButton* button : form->findChildren<QPushButton*>())
        EXPECT_TRUE(QRect(QPoint(0, 0), form->size()).contains(button->geometry()));

    MessDlgStyledPanel = true; // the panel wins over the outline and the gradient
    MessDlgGradient = true;
    MessDlgStyledButtons = true;
    MessDlgButtonScheme = 3;
    // MessDlgRounded is still set from the first part, so the missing mask and the normal frame
    // below show the panel overriding it.
    form = Build("x", dkWarning, kYesNo);
    EXPECT_TRUE(form->mask().isEmpty());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    const auto* panel = form->findChild<TXiPanel*>("ThePanel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(QPoint(0, 0), form->size()));
    EXPECT_EQ(panel->ColorScheme(), TXiPanel::csSky);
    const auto* message = form->findChild<QLabel*>("Message");
    EXPECT_EQ(message->parent(), panel);
    EXPECT_EQ(message->palette().color(QPalette::WindowText), panel->ColorDark());
    const auto buttons = form->findChildren<TXiButton*>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->parent(), panel);
    EXPECT_EQ(buttons[0]->ColorScheme(), 3);
    EXPECT_TRUE(buttons[0]->isDefault());

    // The gradient is still switched on from above and can show now that the panel is gone. The
    // frame is missing this time because of MessDlgBorder, not the rounding.
    MessDlgStyledPanel = false;
    MessDlgRounded = false;
    MessDlgBorder = false;
    form = Build("x", dkWarning, kYesNo);
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    const QImage shot = form->grab().toImage();
    EXPECT_EQ(shot.pixelColor(0, 0), QColor(157, 185, 235));
    EXPECT_EQ(shot.pixelColor(0, shot.height() - 1), QColor(61, 149, 255));
}

TEST_F(MessDlgTest, FontAndPosition)
{
    MessDlgFont().setFamily("DejaVu Serif");
    MessDlgFont().setPointSize(20);
    int x = -1;
    int y = -1;
    QString family;
    int pointSize = 0;
    // The hook receives the finished form in place of the modal loop, and its return value becomes
    // the answer. The captured values are therefore those of the latest dialog.
    SetMessDlgHook([&](TMessageForm& form) {
        x = form.x();
        y = form.y();
        family = form.font().family();
        pointSize = form.findChild<QLabel*>("Message")->font().pointSize();
        return mrOk;
    });
    // A coordinate of -1 centres the dialog on that axis, while the other one is taken as given.
    // The centred value is compared with a form from Build, which was given no position.
    EXPECT_EQ(MessDlgPosLang("x", dkWarning, Set({dbOK}), 0, -1, 100, lgPortuguese), mrOk);
    EXPECT_EQ(y, 100);
    EXPECT_EQ(x, Build("x", dkWarning, Set({dbOK}))->x()); // still centred across
    MessDlgPosLang("x", dkWarning, Set({dbOK}), 0, 30, -1, lgPortuguese);
    EXPECT_EQ(x, 30);
    EXPECT_EQ(y, Build("x", dkWarning, Set({dbOK}))->y());
    EXPECT_EQ(family, "DejaVu Serif"); // the face is given even without the whole font
    EXPECT_NE(pointSize, 20);

    MessDlgUseFont = true;
    MessDlg("x", dkWarning, Set({dbOK}), 0);
    EXPECT_EQ(pointSize, 20);
}

TEST_F(MessDlgTest, HelpShowsTheTopicAndStaysOpen)
{
    QList<int> topics;
    TMessageForm::SetHelpHandler([&](int topic) { topics.append(topic); });
    bool stayedOpen = false;
    // The form has to be shown first, or isVisible would be false whether or not Help closed it.
    // The click on OK then sets the result that the hook passes on.
    SetMessDlgHook([&](TMessageForm& form) {
        form.show();
        Button(form, "Help")->click();
        stayedOpen = form.isVisible();
        Button(form, "OK")->click();
        return form.result();
    });
    EXPECT_EQ(MessDlg("x", dkInformation, Set({dbOK, dbHelp}), 77), mrOk);
    EXPECT_EQ(topics, QList<int>{77});
    EXPECT_TRUE(stayedOpen);
}

TEST_F(MessDlgTest, NextAnswerIsTakenOnce)
{
    int shown = 0;
    SetMessDlgHook([&](TMessageForm&) {
        ++shown;
        return mrNo;
    });
    SetMessDlgNextAnswer(mrYes);
    // The preset answer is returned before the hook is reached, so shown stays 0. This call uses
    // it up, and the next one gets the hook's mrNo.
    EXPECT_EQ(MessDlg("Deseja Realmente Zerar os Contadores de Todos os Produtos?", dkConfirmation,
                      kYesNo, 0),
              mrYes);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(MessDlg("x", dkConfirmation, kYesNo, 0), mrNo);
    EXPECT_EQ(shown, 1);
}

// Answers the modal dialog once it runs; a step may find it already closed.
struct KeyCase
{
    const char* name;
    TMessDlgButtons buttons;
    QList<Qt::Key> keys;
    bool openAfterKeys; // then the close box ends it
    int expected;
    bool styled = false; // styled buttons on a styled panel
};

TEST_F(MessDlgTest, KeysAndTheCloseBoxInTheRunningDialog)
{
    const KeyCase cases[] = {
        {"enter gives yes", kYesNo, {Qt::Key_Return}, false, mrYes},
        {"escape gives no", kYesNo, {Qt::Key_Escape}, false, mrNo},
        {"close box gives cancel", kYesNo, {}, true, mrCancel},
        {"ok alone: enter", Set({dbOK}), {Qt::Key_Enter}, false, mrOk},
        {"ok alone: escape", Set({dbOK}), {Qt::Key_Escape}, false, mrOk},
        {"no cancel button: escape does nothing",
         Set({dbAbort, dbRetry, dbIgnore}),
         {Qt::Key_Escape},
         true,
         mrCancel},
        {"yes no cancel: escape", Set({dbYes, dbNo, dbCancel}), {Qt::Key_Escape}, false, mrCancel},
        {"tab moves to the next button", kYesNo, {Qt::Key_Tab, Qt::Key_Return}, false, mrNo},
        {"no buttons: close box", 0, {Qt::Key_Return, Qt::Key_Escape}, true, mrCancel},
        // The focus starts on the first button, and Enter presses the focused one even
        // when the default button is another.
        {"default ok second: enter gives no", Set({dbNo, dbOK}), {Qt::Key_Return}, false, mrNo},
        {"default retry second: enter gives abort",
         Set({dbAbort, dbRetry, dbIgnore}),
         {Qt::Key_Enter},
         false,
         mrAbort},
        {"tab to the default, then enter",
         Set({dbAbort, dbRetry, dbIgnore}),
         {Qt::Key_Tab, Qt::Key_Return},
         false,
         mrRetry},
        {"tab past the default, then enter",
         Set({dbNo, dbOK, dbCancel}),
         {Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Return},
         false,
         mrCancel},
        {"on a panel: enter gives no", Set({dbNo, dbOK}), {Qt::Key_Return}, false, mrNo, true},
        {"on a panel: tab, enter", kYesNo, {Qt::Key_Tab, Qt::Key_Return}, false, mrNo, true},
    };
    for (const KeyCase& c : cases) {
        // Both are written for each case, since they would otherwise carry over from the case
        // before.
        MessDlgStyledPanel = c.styled;
        MessDlgStyledButtons = c.styled;
        bool answered = false;
        bool stillOpen = false;
        // MessDlg blocks until the dialog is closed, so the keys have to come from inside its
        // event loop. The timer is queued beforehand and fires once that loop runs, while the
        // captured locals are still in scope.
        QTimer::singleShot(0, [&] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            if (!QTest::qWaitForWindowActive(dialog))
                return;
            for (Qt::Key key : c.keys) {
                // Looked up again for each key because Tab moves the focus. When nothing has the
                // focus, as may happen without buttons, the dialog takes the key itself.
                QWidget* target =
                    QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
                if (!dialog->isVisible())
                    break;
                QTest::keyClick(target, key);
            }
            answered = true;
            stillOpen = dialog->isVisible();
            // Without this, MessDlg would not return for a case whose keys leave the dialog open.
            // Closing gives mrCancel even where the set has no Cancel button.
            if (stillOpen)
                dialog->close();
        });
        EXPECT_EQ(MessDlg("Confirma a Exclusão do Registro?", dkConfirmation, c.buttons, 0),
                  c.expected)
            << c.name;
        // Catches a timer function that gave up early, which a matching return value alone would
        // not reveal.
        EXPECT_TRUE(answered) << c.name;
        EXPECT_EQ(stillOpen, c.openAfterKeys) << c.name;
    }
}

} // namespace
