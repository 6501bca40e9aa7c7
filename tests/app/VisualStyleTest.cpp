/*
 * Checks by pixels that the application's style keeps controls readable. Each test puts a widget
 * in a small window, takes pictures of it in two states or looks for a shape in one, and compares
 * colours by contrast ratio, mostly against the 3:1 mark. StyledTest applies the style and
 * restores the former look afterwards; the parameterised tests on top of it run once for each row
 * of their case tables. Rectangles are brought to window coordinates first, because the pictures
 * show the whole window.
 */
#include "app/VisualStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// The style sheet and its images live in the program's resources, in a static library.
static void LoadProgramResources()
{
    // The linker may drop the resource's own start-up code from a static library, so it is
    // registered by hand. The macro has to be used outside any namespace, hence this helper's
    // place before the anonymous one.
    Q_INIT_RESOURCE(fichas);
}

namespace {

// WCAG 2.1 relative luminance and contrast ratio.
double Luminance(const QColor& colour)
{
    // Undoes the sRGB encoding, as luminance has to be summed from linear light.
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The weights add up to 1, so black gives 0 and white gives 1.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// The order of the colours does not matter, as the lighter one goes on top. Equal colours give 1,
// and black on white gives 1.05 / 0.05 = 21, the highest value possible.
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Finds the background of an area, on the condition that it covers more pixels than any single
// text or arrow colour. An area without pixels gives black.
QColor MostCommon(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb best = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            best = it.key();
            most = it.value();
        }
    return QColor(best);
}

// The colour in the area that stands out most from the background, and how many pixels
// reach at least 3:1 against it.
struct Ink
{
    QColor colour;
    // Starts at 1, the ratio of a colour with itself, so an area of plain background leaves the
    // colour unset.
    double contrast = 1;
    int strongPixels = 0;
};

Ink InkOn(const QImage& image, const QRect& area, const QColor& background)
{
    Ink ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double contrast = Contrast(pixel, background);
            if (contrast >= 3)
                ++ink.strongPixels;
            // The count so far is carried into the new value; otherwise each stronger pixel would
            // set it back to 0.
            if (contrast > ink.contrast)
                ink = {pixel, contrast, ink.strongPixels};
        }
    return ink;
}

// The weakest of four looks at a shape's outline: from just outside the middle of each side
// towards the centre, the strongest contrast with the background in the outer half.
double OutlineContrast(const QImage& image, const QRect& shape, const QColor& background)
{
    const QPoint centre = shape.center();
    const QPoint starts[] = {{shape.left() - 2, centre.y()},
                             {shape.right() + 2, centre.y()},
                             {centre.x(), shape.top() - 2},
                             {centre.x(), shape.bottom() + 2}};
    // Far above the highest possible ratio of 21, so the first side replaces it.
    double weakest = 1e9;
    for (const QPoint& start : starts) {
        // Gives -1, 0 or 1 on each axis, so each look moves one pixel at a time straight towards
        // the centre.
        const QPoint step((centre.x() > start.x()) - (centre.x() < start.x()),
                          (centre.y() > start.y()) - (centre.y() < start.y()));
        const int length =
            std::max(std::abs(centre.x() - start.x()), std::abs(centre.y() - start.y()));
        double strongest = 1;
        // Stops about halfway so that a mark in the middle does not count as outline. For a shape
        // from x = 10 to 22 the centre is 16 and the look starts at 8; the length is 8, so it
        // reads 8 to 13.
        for (int i = 0; i <= length / 2 + 1; ++i)
            strongest =
                std::max(strongest, Contrast(image.pixelColor(start + step * i), background));
        weakest = std::min(weakest, strongest);
    }
    return weakest;
}

// The share of the area where the two pictures differ by at least 3:1.
double ClearlyDifferentShare(const QImage& a, const QImage& b, const QRect& area)
{
    // The comparison adds 1 for a pixel that differs and 0 for one that does not.
    int different = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            different += Contrast(a.pixelColor(x, y), b.pixelColor(x, y)) >= 3;
    return double(different) / (area.width() * area.height());
}

// Gives the tests the style option the widget paints itself with.
template <typename Widget> class Open : public Widget
{
public:
    using Widget::initStyleOption;
    using Widget::Widget;
};

// The program's look on the whole application, as at start, and the plain look back after.
class StyledTest : public ::testing::Test
{
protected:
    // The old style and palette are noted before ApplyVisualStyle can change them. The style is
    // kept by name because QApplication deletes the old style object when a new one is set.
    void SetUp() override
    {
        m_styleName = QApplication::style()->name();
        m_palette = QApplication::palette();
        LoadProgramResources();
        ApplyVisualStyle(*qApp);
        // A fixed size keeps the layout the same between two pictures that are compared pixel by
        // pixel.
        host.setFixedSize(240, 140);
        auto* layout = new QHBoxLayout(&host);
        layout->setContentsMargins(12, 12, 12, 12);
        host.show();
        host.activateWindow();
        // Keyboard focus needs an active window, so a test does not begin before the window is
        // one.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    void TearDown() override
    {
        host.close();
        qApp->setStyleSheet(QString());
        QApplication::setStyle(QStyleFactory::create(m_styleName));
        QApplication::setPalette(m_palette);
    }

    // Adding the widget to the layout makes it a child of host, which then owns it. Processing
    // events lets the layout give it its final geometry, so callers can ask for rectangles right
    // away.
    template <typename Widget> Widget* Place(Widget* widget)
    {
        host.layout()->addWidget(widget);
        QApplication::processEvents();
        return widget;
    }
    // Pending repaints are handled first so that the picture shows the latest state. RGB32 has no
    // transparency, so pixels can be compared by colour alone.
    QImage Shot()
    {
        QApplication::processEvents();
        return host.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // Point (2, 2) lies in the layout's 12-pixel margin, where no placed widget covers the window.
    QColor WindowColour(const QImage& shot) const { return shot.pixelColor(2, 2); }

    QWidget host;

private:
    QString m_styleName;
    QPalette m_palette;
};

struct IndicatorCase
{
    const char* name;
    // A function and not a widget, because the table is built before main, when there is no
    // QApplication yet.
    std::function<QAbstractButton*()> make;
    QStyle::SubElement indicator;
};
// GoogleTest picks this up by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const IndicatorCase& c, std::ostream* out)
{
    *out << c.name;
}

class IndicatorTest : public StyledTest, public ::testing::WithParamInterface<IndicatorCase>
{
protected:
    // The style answers in the button's own coordinates, so the result is moved by the button's
    // position to fit the window's picture. The text goes into the option because a style may use
    // it for the layout. Call it after Place, when the geometry is settled.
    QRect IndicatorRect(QAbstractButton* button) const
    {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        return button->style()
            ->subElementRect(GetParam().indicator, &option, button)
            .translated(button->pos());
    }
};

const IndicatorCase kIndicators[] = {
    {"CheckBox", [] { return new QCheckBox(QStringLiteral("Imprimir o Preço")); },
     QStyle::SE_CheckBoxIndicator},
    {"RadioButton", [] { return new QRadioButton(QStringLiteral("Porta")); },
     QStyle::SE_RadioButtonIndicator},
};

TEST_P(IndicatorTest, UncheckedOutlineStandsOutFromTheWindowAndDimsWhenDisabled)
{
    QAbstractButton* button = Place(GetParam().make());
    const QRect indicator = IndicatorRect(button);
    // Both pictures are measured with the same rectangle, as disabling the button changes its
    // colours and not its place.
    const QImage enabled = Shot();
    button->setEnabled(false);
    const QImage disabled = Shot();

    const double enabledContrast = OutlineContrast(enabled, indicator, WindowColour(enabled));
    const double disabledContrast = OutlineContrast(disabled, indicator, WindowColour(disabled));
    EXPECT_GE(enabledContrast, 3.0);
    EXPECT_LT(disabledContrast, enabledContrast);
    // Still there to be read, as the disabled text is.
    EXPECT_GE(disabledContrast, 1.5);
    RecordProperty("enabled_outline", QString::number(enabledContrast, 'f', 2).toStdString());
    RecordProperty("disabled_outline", QString::number(disabledContrast, 'f', 2).toStdString());
}

TEST_P(IndicatorTest, CheckedDiffersClearlyFromUncheckedEnabledOrNot)
{
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        QAbstractButton* button = Place(GetParam().make());
        button->setEnabled(enabled);
        const QRect indicator = IndicatorRect(button);
        const QImage unchecked = Shot();
        button->setChecked(true);
        const QImage checked = Shot();
        // For an indicator of 13 by 13 pixels, 169 in all, at least 17 must change by 3:1.
        EXPECT_GE(ClearlyDifferentShare(unchecked, checked, indicator), 0.10);
        // Takes the button out of the layout, so the next round's button has the row to itself.
        delete button;
    }
}

// The last argument names each test after its case, so a failure reads CheckBox and not a bare
// index. GoogleTest needs these names to be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(VisualStyle, IndicatorTest, ::testing::ValuesIn(kIndicators),
                         [](const auto& info) { return std::string(info.param.name); });

struct ArrowCase
{
    const char* name;
    QStyle::SubControl button;
    bool enabled;
    // Sits in the middle of the range by default, where both arrows can step; the combo box cases
    // ignore it.
    int value = 5; // of a spin box from 1 to 10
};
void PrintTo(const ArrowCase& c, std::ostream* out)
{
    *out << c.name;
}

class ArrowTest : public StyledTest, public ::testing::WithParamInterface<ArrowCase>
{
protected:
    // The button's rectangle in the window, as the style lays it out.
    QRect ButtonRect()
    {
        const QStyle::SubControl button = GetParam().button;
        // Combo and spin boxes need different option types and complex controls, so each has its
        // own branch. Either way the option is filled after the state is set, so that the style
        // sees the widget as it is drawn.
        if (button == QStyle::SC_ComboBoxArrow) {
            auto* combo = Place(new Open<QComboBox>);
            combo->addItems({QStringLiteral("LPT1"), QStringLiteral("COM1")});
            combo->setEnabled(GetParam().enabled);
            QStyleOptionComboBox option;
            combo->initStyleOption(&option);
            return combo->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, button, combo)
                .translated(combo->pos());
        }
        auto* spin = Place(new Open<QSpinBox>);
        // The range comes before the value, and its ends 1 and 10 are what the two end-of-range
        // cases rely on.
        spin->setRange(1, 10);
        spin->setValue(GetParam().value);
        spin->setEnabled(GetParam().enabled);
        QStyleOptionSpinBox option;
        spin->initStyleOption(&option);
        return spin->style()
            ->subControlRect(QStyle::CC_SpinBox, &option, button, spin)
            .translated(spin->pos());
    }
};

const ArrowCase kArrows[] = {
    {"SpinUp", QStyle::SC_SpinBoxUp, true},
    {"SpinDown", QStyle::SC_SpinBoxDown, true},
    {"ComboArrow", QStyle::SC_ComboBoxArrow, true},
    {"SpinUpDisabled", QStyle::SC_SpinBoxUp, false},
    {"SpinDownDisabled", QStyle::SC_SpinBoxDown, false},
    {"ComboArrowDisabled", QStyle::SC_ComboBoxArrow, false},
    // At an end of the range that arrow is off, drawn as disabled on the enabled button.
    {"SpinUpAtTop", QStyle::SC_SpinBoxUp, true, 10},
    {"SpinDownAtBottom", QStyle::SC_SpinBoxDown, true, 1},
};

TEST_P(ArrowTest, ArrowStandsOutFromItsButton)
{
    // Inside the button's own border, which would otherwise pass for an arrow.
    const QRect inside = ButtonRect().adjusted(2, 2, -2, -2);
    // With no pixels left the helpers would report black and no ink, which would say nothing about
    // the arrow.
    ASSERT_FALSE(inside.isEmpty());
    const QImage shot = Shot();
    // The button's face covers more pixels than the arrow, so its colour is taken as the
    // background to measure against.
    const QColor button = MostCommon(shot, inside);
    const Ink arrow = InkOn(shot, inside, button);
    EXPECT_GE(arrow.contrast, 3.0)
        << "arrow " << arrow.colour.name().toStdString() << " on " << button.name().toStdString();
    // A shape, not a stray pixel.
    EXPECT_GE(arrow.strongPixels, 6);
    RecordProperty("arrow_contrast", QString::number(arrow.contrast, 'f', 2).toStdString());
}

INSTANTIATE_TEST_SUITE_P(VisualStyle, ArrowTest, ::testing::ValuesIn(kArrows),
                         [](const auto& info) { return std::string(info.param.name); });

struct WidgetCase
{
    const char* name;
    std::function<QWidget*()> make;
};
void PrintTo(const WidgetCase& c, std::ostream* out)
{
    *out << c.name;
}

// The text starts at the left; the left half holds text and background, and no buttons.
const WidgetCase kFields[] = {
    {"LineEdit", [] { return new QLineEdit(QStringLiteral("MMMMMMMM")); }},
    {"ComboBox",
     [] {
         auto* combo = new QComboBox;
         combo->addItem(QStringLiteral("MMMMMMMM"));
         return combo;
     }},
    {"SpinBox",
     [] {
         auto* spin = new QSpinBox;
         // The default maximum of 99 would cut the value down, and there would be too little text
         // to fill the area.
         spin->setRange(0, 99999999);
         spin->setValue(88888888);
         return spin;
     }},
    {"List",
     [] {
         auto* list = new QListWidget;
         list->addItems({QStringLiteral("MMMMMMMM"), QStringLiteral("WWWWWWWW")});
         return list;
     }},
    {"PlainTextEdit", [] { return new QPlainTextEdit(QStringLiteral("MMMMMMMM")); }},
};

// Takes its cases from kFields, whose widgets show text in their left half.
class DisabledFieldTest : public StyledTest, public ::testing::WithParamInterface<WidgetCase>
{};

TEST_P(DisabledFieldTest, DisabledLooksDimmedAndItsTextStillReads)
{
    QWidget* field = Place(GetParam().make());
    const QRect geometry = field->geometry();
    // Starts 4 pixels in, to leave out the border. A field filling the 216 pixels between the
    // margins starts at x = 12, so the area runs 108 pixels from x = 16 and ends before any
    // buttons at the right.
    const QRect textArea(geometry.left() + 4, geometry.top() + 4, geometry.width() / 2,
                         geometry.height() - 8);
    // The outermost pixel at the left, halfway down, where the frame is straight and away from the
    // corners.
    const QPoint border(geometry.left(), geometry.center().y());

    const QImage enabled = Shot();
    field->setEnabled(false);
    const QImage disabled = Shot();

    const QColor enabledBackground = MostCommon(enabled, textArea);
    const QColor disabledBackground = MostCommon(disabled, textArea);
    // Each state's text is measured against its own background, because disabling changes both
    // colours.
    const Ink enabledText = InkOn(enabled, textArea, enabledBackground);
    const Ink disabledText = InkOn(disabled, textArea, disabledBackground);
    const QColor window = WindowColour(enabled);

    EXPECT_NE(disabledBackground, enabledBackground);
    EXPECT_LT(disabledText.contrast, enabledText.contrast);
    // The disabled frame must fade towards the window, while the enabled one has to keep 3:1
    // below.
    EXPECT_LT(Contrast(disabled.pixelColor(border), window),
              Contrast(enabled.pixelColor(border), window));
    EXPECT_GE(disabledText.contrast, 3.0) << disabledText.colour.name().toStdString() << " on "
                                          << disabledBackground.name().toStdString();
    // A few strong pixels could be noise; ten show that there is text to read.
    EXPECT_GE(disabledText.strongPixels, 10);
    EXPECT_GE(Contrast(enabled.pixelColor(border), window), 3.0);
    RecordProperty("enabled_text", QString::number(enabledText.contrast, 'f', 2).toStdString());
    RecordProperty("disabled_text", QString::number(disabledText.contrast, 'f', 2).toStdString());
}

INSTANTIATE_TEST_SUITE_P(VisualStyle, DisabledFieldTest, ::testing::ValuesIn(kFields),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike kFields, these cases include buttons, a table and tabs, because here only the focus mark
// counts and not the text.
const WidgetCase kFocusable[] = {
    {"LineEdit", [] { return new QLineEdit(QStringLiteral("Pastel")); }},
    {"ComboBox",
     [] {
         auto* combo = new QComboBox;
         combo->addItem(QStringLiteral("40 Colunas"));
         return combo;
     }},
    {"SpinBox", [] { return new QSpinBox; }},
    {"CheckBox", [] { return new QCheckBox(QStringLiteral("Imprimir o Preço")); }},
    {"RadioButton", [] { return new QRadioButton(QStringLiteral("Porta")); }},
    {"PushButton", [] { return new QPushButton(QStringLiteral("Gravar")); }},
    {"List",
     [] {
         auto* list = new QListWidget;
         list->addItems({QStringLiteral("LPT1"), QStringLiteral("COM1")});
         return list;
     }},
    {"Table", [] { return new QTableWidget(3, 2); }},
    {"Tabs",
     [] {
         auto* tabs = new QTabWidget;
         tabs->addTab(new QWidget, QStringLiteral("Cadastro"));
         tabs->addTab(new QWidget, QStringLiteral("Empresa"));
         return tabs;
     }},
    {"PlainTextEdit", [] { return new QPlainTextEdit(QStringLiteral("Pastel")); }},
};

class FocusTest : public StyledTest, public ::testing::WithParamInterface<WidgetCase>
{};

TEST_P(FocusTest, FocusShowsAMarkThatStandsOutFromTheWindow)
{
    // Holds the focus during the first picture, so that the control is seen without its mark.
    auto* other = new QPushButton(QStringLiteral("Outro"));
    Place(other);
    QWidget* control = Place(GetParam().make());
    // The Tab reason stands for keyboard use, the case in which a visible mark matters.
    other->setFocus(Qt::TabFocusReason);
    const QImage before = Shot();
    control->setFocus(Qt::TabFocusReason);
    // For the tab widget this follows the focus proxy, as its tab bar is what really takes the
    // focus.
    ASSERT_TRUE(control->hasFocus());
    const QImage after = Shot();

    // Pixels that changed noticeably into a colour reading at 3:1 on the window: enough
    // for an outline around a line of text, more than a text cursor makes.
    const QColor window = WindowColour(before);
    const QRect area = control->geometry();
    int marked = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor was = before.pixelColor(x, y);
            const QColor is = after.pixelColor(x, y);
            // A pixel counts only if it both changed and now stands out: 1.3 leaves out slight
            // shifts of shade, and the second test leaves out changes to a colour close to the
            // window's.
            marked += Contrast(was, is) >= 1.3 && Contrast(is, window) >= 3;
        }
    // With a line height of 16 the mark needs 48 pixels, while a text cursor one pixel wide would
    // bring only about 16.
    EXPECT_GE(marked, 3 * control->fontMetrics().height());
}

INSTANTIATE_TEST_SUITE_P(VisualStyle, FocusTest, ::testing::ValuesIn(kFocusable),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
