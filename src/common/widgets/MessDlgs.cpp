#include "common/widgets/MessDlgs.h"

#include "common/AppError.h"
#include "common/Seams.h"
#include "common/widgets/TMessageForm.h"
#include "common/widgets/TXiButton.h"
#include "common/widgets/TXiPanel.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <bit>
#include <cmath>
#include <memory>
#include <optional>

// ResetMessDlgSettings repeats the initial values of these settings, so a default changed here
// must be changed there too.
quint8 MessDlgLanguage = lgPortuguese;
bool MessDlgBorder = true;
bool MessDlgGradient = false;
// Colours keep red in the lowest byte, the reverse of QRgb: 157 + 185 × 256 + 235 × 65536 =
// 15448477.
quint32 MessDlgGradientColor1 = 15448477; // red 157, green 185, blue 235
quint32 MessDlgGradientColor2 = 16749885; // red 61, green 149, blue 255
bool MessDlgRounded = false;
int MessDlgCornerRadius = 15;
bool MessDlgStyledButtons = false;
quint8 MessDlgButtonScheme = TXiButton::csSky;
bool MessDlgStyledPanel = false;
quint8 MessDlgPanelScheme = TXiPanel::csSky;
bool MessDlgUseFont = false;

namespace {

// warning, error, information, confirmation
const char* const kKindCaptions[10][4] = {
    {"Warning", "Error", "Information", "Confirm"},              // English
    {"Предупреждение", "Ошибка", "Информация", "Подтверждение"}, // Russian
    {"Aviso", "Erro", "Informação", "Confirmação"},              // Portuguese
    {"Uyarı", "Hata", "Bilgi", "Doğrulama"},                     // Turkish
    {"Warnung", "Fehler", "Information", "Bestätigung"},         // German
    {"Waarschuwing", "Fout", "Informatie", "Bevestiging"},       // Dutch
    {"Avertissement", "Erreur", "Information", "Confirmation"},  // French
    {"Προσοχή!", "Λάθος", "Πληροφορία", "Επιβεβαίωση"},          // Greek
    {"Precaución", "Error", "Información", "Confirmación"},      // Spanish
    {"Attenzione", "Errore", "Informazione", "Conferma"},        // Italian
};

// by button bit, then language
const char* const kButtonCaptions[12][10] = {
    {"Yes", "Да", "Sim", "Evet", "Ja", "Ja", "Oui", "Ναί", "Si", "Si"},
    {"No", "Нет", "Não", "Hayır", "Nein", "Nee", "Non", "Όχι", "No", "No"},
    {"OK", "OK", "OK", "TAMAM", "OK", "OK", "OK", "Εντάξει", "OK", "OK"},
    {"Cancel", "Отмена", "Cancelar", "Vazgeç", "Abbrechen", "Annuleren", "Annuler", "Άκυρο",
     "Cancelar", "Annulla"},
    {"Abort", "Стоп", "Abortar", "Durdur", "Abbrechen", "Afbreken", "Abandonner", "Άκύρωση",
     "Abortar", "Termina"},
    {"Retry", "Повтор", "Tentar Novamente", "Tekrar", "Wiederholen", "Herhalen", "Réessayer",
     "Προσπάθεια", "Reintentar", "Riprova"},
    {"Ignore", "Пропустить", "Ignorar", "İptal", "Ignorieren", "Negeren", "Ignorer", "Αγνώηση",
     "Ignorar", "Ignora"},
    {"All", "Все", "Todos", "Hepsi", "Alle", "Alles", "Tout", "Όλα", "Todo", "Tutti"},
    {"No to all", "Нет для всех", "Não para Todos", "Hepsine hayır", "Nein zu allen",
     "Nee op alles", "Non pour tous", "Όχι σε όλα", "No a todo", "No a tutti"},
    {"Yes to all", "Да для всех", "Sim para Todos", "Hepsine evet", "Ja zu allen", "Ja op alles",
     "Oui pour tous", "Ναί σε όλα", "Si a todo", "Si a tutti"},
    {"Help", "Справка", "Ajuda", "Yardım", "Hilfe", "?", "Aide", "Βοήθεια", "Ayuda", "Aiuto!"},
    {"Cancel", "Cancel", "Cancelar", "Cancel", "Cancel", "Cancel", "Cancel", "Cancel", "Cancel",
     "Cancel"},
};

// These become the buttons' object names, by which MessDlgDefault finds a button again; they are
// not translated, so the search works in every language. The first and last "Cancel" cannot be
// told apart by name.
const char* const kButtonNames[12] = {"Yes",    "No",  "OK",      "Cancel",   "Abort", "Retry",
                                      "Ignore", "All", "NoToAll", "YesToAll", "Help",  "Cancel"};
// Same order as kButtonNames. Help carries mrNone, and CreateMessDlg connects its click to
// HelpButtonPressed.
const int kButtonResults[12] = {mrYes,    mrNo,  mrOk,      mrCancel,   mrAbort, mrRetry,
                                mrIgnore, mrAll, mrNoToAll, mrYesToAll, mrNone,  mrCancel};

// The icons of the four kinds, by the identifiers the message box has always used.
const int kStockIconIds[4] = {32515, 32513, 32516, 32514};
// Indexed by kind, in the order of the columns of kKindCaptions. Kinds from dkCustom up have no
// entry and must be kept away from these tables.
const QStyle::StandardPixmap kStockIcons[4] = {
    QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxInformation,
    QStyle::SP_MessageBoxQuestion};

// One bit for each of the twelve rows in the button tables. Without this mask a stray higher bit
// would be counted in the row's width but get no button.
constexpr TMessDlgButtons kButtonBits = 0x0FFF;

// The answer waiting for the next box, if there is one. It is made on first use, so it does not
// depend on the order in which files are initialised.
std::optional<int>& NextAnswer()
{
    static std::optional<int> answer;
    return answer;
}

// Unlike the prepared answer, the hook stays in force for one box after another until it is
// replaced or reset.
TMessDlgHook& Hook()
{
    static TMessDlgHook hook;
    return hook;
}

const bool g_seam = RegisterSeam([] {
    NextAnswer().reset();
    Hook() = nullptr;
});

// Both caption tables have ten languages, 0 to 9; a number outside them falls back to English
// instead of reading past the table.
int Language(int lang)
{
    return lang >= 0 && lang <= 9 ? lang : lgEnglish;
}

bool Has(TMessDlgButtons buttons, TMessDlgButton button)
{
    return (buttons & MessDlgButtonBit(button)) != 0;
}

// a·b/c rounded to the nearest, halves up.
int MulDiv(int a, int b, int c)
{
    // Adding half the divisor makes the integer division round: 50 × 7 / 4 is 87.5, and (350 + 2)
    // / 4 gives 88. This holds for a product that is not negative and a positive c.
    return (a * b + c / 2) / c;
}

// An exact half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where std::round would
// give 3 and 4.
int RoundHalfEven(double value)
{
    const double floor = std::floor(value);
    const double rest = value - floor;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0))
        return int(floor) + 1;
    return int(floor);
}

QSize AverageCharSize(const QFont& font)
{
    const QFontMetrics metrics(font);
    // The average over the 52 letters, with the fraction dropped: an advance of 370 pixels gives a
    // width of 7.
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize(width / 52, metrics.height());
}

// As the label draws it: word-wrapped at the limit, a longer word widening the block.
QSize MessageTextSize(const QFont& font, const QString& msg, int limit)
{
    // The height of 0 does not cut anything: boundingRect returns the space the text needs, which
    // may be larger than the rectangle passed in.
    const QRect bounds = QFontMetrics(font).boundingRect(
        QRect(0, 0, limit, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, msg);
    return bounds.size();
}

// What a frame adds around a window's client area, taken from a window that has one.
QSize FrameEstimate()
{
    // The active window goes to the front so that its frame is tried first; it then appears twice
    // in the list, which changes nothing.
    QList<QWidget*> windows = QApplication::topLevelWidgets();
    if (QWidget* active = QApplication::activeWindow())
        windows.prepend(active);
    for (QWidget* window : windows) {
        if (!window->isVisible() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
            continue;
        // A window without a measurable frame gives zero here, and the search goes on to the next.
        // If none has one, the layout works with no frame at all.
        const QSize extra = window->frameGeometry().size() - window->size();
        if (extra.width() > 0 || extra.height() > 0)
            return extra;
    }
    return QSize(0, 0);
}

QFont WholeFont(const QFont& font)
{
    QFont copy = font;
    // Marks each property as set on purpose. Otherwise setFont would fill the properties not set
    // explicitly from the parent's or the application's font.
    copy.setResolveMask(QFont::AllPropertiesResolved);
    return copy;
}

} // namespace

// Made on first use, so no QFont is constructed during static initialisation, before the
// application object exists.
QFont& MessDlgFont()
{
    static QFont font;
    return font;
}

// Restores the appearance only; a prepared answer or a hook is left in place.
void ResetMessDlgSettings()
{
    MessDlgLanguage = lgPortuguese;
    MessDlgBorder = true;
    MessDlgGradient = false;
    MessDlgGradientColor1 = 15448477;
    MessDlgGradientColor2 = 16749885;
    MessDlgRounded = false;
    MessDlgCornerRadius = 15;
    MessDlgStyledButtons = false;
    MessDlgButtonScheme = TXiButton::csSky;
    MessDlgStyledPanel = false;
    MessDlgPanelScheme = TXiPanel::csSky;
    MessDlgUseFont = false;
    MessDlgFont() = QFont();
}

// With the top bit clear the value is already a colour and loses just its high byte. With it set,
// the low byte picks a role from the application's palette: 0x80000005 gives the Base colour.
// Numbers without a case get the window colour.
quint32 MessDlgColorToRgb(quint32 color)
{
    if ((color & 0x80000000u) == 0)
        return color & 0x00FFFFFFu;
    const QPalette palette = QGuiApplication::palette();
    QColor resolved;
    switch (color & 0xFF) {
    case 5:
        resolved = palette.color(QPalette::Base);
        break;
    case 7:
    case 8:
        resolved = palette.color(QPalette::WindowText);
        break;
    case 13:
        resolved = palette.color(QPalette::Highlight);
        break;
    case 14:
        resolved = palette.color(QPalette::HighlightedText);
        break;
    case 16:
        resolved = palette.color(QPalette::Dark);
        break;
    case 17:
        resolved = palette.color(QPalette::Disabled, QPalette::Text);
        break;
    case 18:
        resolved = palette.color(QPalette::ButtonText);
        break;
    case 20:
        resolved = palette.color(QPalette::Light);
        break;
    case 21:
        resolved = palette.color(QPalette::Shadow);
        break;
    case 22:
        resolved = palette.color(QPalette::Midlight);
        break;
    case 23:
        resolved = palette.color(QPalette::ToolTipText);
        break;
    case 24:
        resolved = palette.color(QPalette::ToolTipBase);
        break;
    case 15:
        resolved = palette.color(QPalette::Button);
        break;
    default:
        resolved = palette.color(QPalette::Window);
        break;
    }
    // Packs the result with red lowest, the same order as a plain colour, so callers need not know
    // which kind they passed.
    return quint32(resolved.red()) | quint32(resolved.green()) << 8 |
           quint32(resolved.blue()) << 16;
}

int MessDlgButtonResult(TMessDlgButton button)
{
    return button < 12 ? kButtonResults[button] : mrNone;
}

QString MessDlgButtonName(TMessDlgButton button)
{
    return button < 12 ? QString::fromLatin1(kButtonNames[button]) : QString();
}

QString MessDlgButtonCaption(TMessDlgButton button, int lang)
{
    return button < 12 ? QString::fromUtf8(kButtonCaptions[button][Language(lang)]) : QString();
}

QString MessDlgKindCaption(TMessDlgKind kind, int lang)
{
    return kind < dkCustom ? QString::fromUtf8(kKindCaptions[Language(lang)][kind]) : QString();
}

// Pure arithmetic on the metrics, so it can be checked without a screen. The examples below follow
// a 7 × 16 character, a text of 200 × 16 with an icon, and two buttons.
TMessDlgLayout MessDlgLayout(const TMessDlgMetrics& metrics, TMessDlgButtons buttons)
{
    TMessDlgLayout layout;
    const int cx = metrics.CharSize.width();
    const int cy = metrics.CharSize.height();
    // Distances are in dialog units, a quarter of the character's width and an eighth of its
    // height, so the box grows with the font. Here HM = 14, VM = 16, HS = 18, VS = 20, BW = 88, BH
    // = 28 and BS = 7.
    layout.HM = MulDiv(8, cx, 4);
    layout.VM = MulDiv(8, cy, 8);
    layout.HS = MulDiv(10, cx, 4);
    layout.VS = MulDiv(10, cy, 8);
    layout.BW = MulDiv(50, cx, 4);
    layout.BH = MulDiv(14, cy, 8);
    layout.BS = MulDiv(4, cx, 4);

    const int tw = metrics.TextSize.width();
    const int th = metrics.TextSize.height();
    int itw = tw;
    int ith = th;
    // The icon adds its 32 pixels and a gap to the width, 200 + 18 + 32 = 250, and sets a least
    // height of 32 for a short text.
    if (metrics.HasIcon) {
        itw = tw + layout.HS + 32;
        ith = std::max(th, 32);
    }

    buttons &= kButtonBits;
    const int count = std::popcount(unsigned(buttons));
    // Two buttons take 2 × 88 + 7 = 183. Without the check, no buttons would give a width of minus
    // one gap.
    const int brw = count > 0 ? count * layout.BW + (count - 1) * layout.BS : 0;

    // The wider of text and button row decides: 250 + 2 × 14 = 278 wide, and 32 + 28 + 20 + 2 × 16
    // = 112 high.
    layout.Client =
        QSize(std::max(itw, brw) + 2 * layout.HM, ith + layout.BH + layout.VS + 2 * layout.VM);

    const QSize frame = metrics.Border ? metrics.FrameSize : QSize(0, 0);
    QSize outer = layout.Client + frame;
    // Centred with the full frame, before the rounded case below shortens the window, so the top
    // edge stays where the framed box would have it.
    const QPoint position(metrics.ScreenSize.width() / 2 - outer.width() / 2,
                          metrics.ScreenSize.height() / 2 - outer.height() / 2);
    // Client is the area the contents are laid out in; WindowClient is the size the form gets, and
    // the two differ only for a rounded box.
    layout.WindowClient = layout.Client;
    if (metrics.Rounded) {
        // The frame goes and the window keeps its outer size, less the caption bar.
        if (metrics.Border)
            outer.rheight() = std::max(outer.height() - 35, layout.Client.height());
        layout.WindowClient = outer;
    }
    layout.Outer = QRect(position, outer);

    if (metrics.HasIcon)
        layout.Icon = QRect(layout.HM, layout.VM, 32, 32);
    // itw - tw is the room taken by icon and gap, or 0 without an icon: 250 - 200 + 14 puts the
    // text at x = 64. The label is twice as high as the measured text, so a long message can reach
    // into the button row.
    layout.Label = QRect(itw - tw + layout.HM, layout.VM, tw, 2 * th);

    // Default and cancel button are chosen separately, each by its own order of preference. A box
    // with OK alone gets OK for both, so Enter and Esc can share it.
    if (Has(buttons, dbOK))
        layout.DefaultButton = dbOK;
    else if (Has(buttons, dbYes))
        layout.DefaultButton = dbYes;
    else if (Has(buttons, dbRetry))
        layout.DefaultButton = dbRetry;
    if (Has(buttons, dbCancel))
        layout.CancelButton = dbCancel;
    else if (Has(buttons, dbNo))
        layout.CancelButton = dbNo;
    else if (Has(buttons, dbOK))
        layout.CancelButton = dbOK;

    // The row is centred in Client: (278 - 183) / 2 = 47, and the next button starts at 47 + 88 +
    // 7 = 142.
    int x = (layout.Client.width() - brw) / 2;
    const int y = ith + layout.VM + layout.VS;
    // Buttons stand in the order of their bits, whatever order the caller combined them in.
    for (int bit = 0; bit < 12; ++bit) {
        if (!Has(buttons, TMessDlgButton(bit)))
            continue;
        layout.Buttons.append({TMessDlgButton(bit), QRect(x, y, layout.BW, layout.BH)});
        x += layout.BW + layout.BS;
    }
    return layout;
}

// The form has no parent and the caller owns it. The unique_ptr holds it until the end, so an
// exception on the way destroys it with its children.
TMessageForm* CreateMessDlg(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons,
                            int lang)
{
    auto form = std::make_unique<TMessageForm>(nullptr);
    // Must come before the measuring below, which reads the form's font.
    if (MessDlgUseFont)
        form->setFont(WholeFont(MessDlgFont()));

    // Parent of icon, text and buttons: the panel if there is one, otherwise the form. The panel
    // covers the form from its corner, so the same coordinates serve both.
    QWidget* container = form.get();
    TXiPanel* panel = nullptr;
    if (MessDlgStyledPanel) {
        panel = new TXiPanel(form.get());
        panel->setObjectName(QStringLiteral("ThePanel"));
        panel->SetColorScheme(MessDlgPanelScheme);
        container = panel;
    }

    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowStaysOnTopHint;
    if (MessDlgBorder)
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint;
    else
        flags |= Qt::FramelessWindowHint;
    // A styled panel switches rounding off, since the panel fills the window right into its
    // corners.
    const bool rounded = MessDlgRounded && !MessDlgStyledPanel;
    // Rounding drops the frame even when MessDlgBorder is set. The metrics still report the
    // border, so the layout can keep the framed box's outer size.
    if (rounded)
        flags = (flags & ~(Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)) |
                Qt::FramelessWindowHint;
    form->setWindowFlags(flags);

    const QFont canvasFont = form->font();
    const bool hasIcon = kind < dkCustom;
    // Without a screen the size is 0 × 0 instead of a null pointer being read.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(0, 0);

    TMessDlgMetrics metrics;
    metrics.CharSize = AverageCharSize(canvasFont);
    // Lines wrap at half the screen's width.
    metrics.TextSize = MessageTextSize(canvasFont, msg, screenSize.width() / 2);
    metrics.ScreenSize = screenSize;
    metrics.FrameSize = MessDlgBorder ? FrameEstimate() : QSize(0, 0);
    metrics.HasIcon = hasIcon;
    metrics.Border = MessDlgBorder;
    metrics.Rounded = rounded;
    const TMessDlgLayout layout = MessDlgLayout(metrics, buttons);

    form->setFixedSize(layout.WindowClient);
    form->move(layout.Outer.topLeft());
    if (panel)
        panel->setGeometry(QRect(QPoint(0, 0), layout.WindowClient));

    form->setWindowTitle(hasIcon ? MessDlgKindCaption(kind, lang)
                                 : QGuiApplication::applicationDisplayName());

    if (hasIcon) {
        auto* image = new QLabel(container);
        image->setObjectName(QStringLiteral("Image"));
        image->setGeometry(layout.Icon);
        image->setPixmap(form->style()->standardIcon(kStockIcons[kind]).pixmap(32, 32));
        // The picture depends on the style, so the property records which icon was meant.
        image->setProperty("StockIcon", kStockIconIds[kind]);
    }

    auto* message = new QLabel(container);
    message->setObjectName(QStringLiteral("Message"));
    // Otherwise QLabel would guess the format, and a message containing tags could be shown as
    // rich text.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    message->setAutoFillBackground(false);
    message->setText(msg);
    if (MessDlgUseFont)
        message->setFont(WholeFont(MessDlgFont()));
    if (panel) {
        QPalette palette = message->palette();
        palette.setColor(QPalette::WindowText, panel->ColorDark());
        message->setPalette(palette);
    }
    message->setGeometry(layout.Label);
    // Raised before the buttons exist: they are created later and so lie above the label, and stay
    // clickable where its doubled height reaches them.
    message->raise();

    QPushButton* firstButton = nullptr;
    for (const TMessDlgButtonPlace& place : layout.Buttons) {
        QPushButton* button;
        if (MessDlgStyledButtons) {
            auto* styled = new TXiButton(container);
            styled->SetColorScheme(MessDlgButtonScheme);
            button = styled;
        } else {
            button = new QPushButton(container);
        }
        // MessDlgDefault looks the button up by this name, so it must stay the untranslated one.
        button->setObjectName(MessDlgButtonName(place.Button));
        button->setText(MessDlgButtonCaption(place.Button, lang));
        button->setGeometry(place.Bounds);
        form->AddButton(button, MessDlgButtonResult(place.Button));
        if (place.Button == dbHelp)
            QObject::connect(button, &QPushButton::clicked, form.get(),
                             [f = form.get(), button] { f->HelpButtonPressed(button); });
        if (place.Button == layout.DefaultButton)
            form->SetDefaultButton(button);
        if (place.Button == layout.CancelButton)
            form->SetCancelButton(button);
        // The first by bit, not the default: with No and OK, OK is the default button but No gets
        // the focus.
        if (!firstButton)
            firstButton = button;
    }
    // Qt would start on the default button; the operator expects the first one, and Enter
    // then presses whichever button has the focus.
    if (firstButton)
        firstButton->setFocus(Qt::OtherFocusReason);

    if (rounded) {
        const QSize size = layout.WindowClient;
        QPainterPath outline;
        // The setting is the full width of the corner's ellipse, so the radius is half of it: 15
        // gives 7.5. The mask is cut for this size and would not follow a later resize.
        outline.addRoundedRect(QRectF(0, 0, size.width(), size.height()), MessDlgCornerRadius / 2.0,
                               MessDlgCornerRadius / 2.0);
        form->setMask(QRegion(outline.toFillPolygon().toPolygon()));
    }
    return form.release();
}

namespace {

// The common start of the asking functions: creates the form, then sets what CreateMessDlg does
// not take as a parameter.
std::unique_ptr<TMessageForm> BuildMessDlg(const QString& msg, TMessDlgKind kind,
                                           TMessDlgButtons buttons, int helpCtx, int lang)
{
    std::unique_ptr<TMessageForm> form(CreateMessDlg(msg, kind, buttons, lang));
    form->SetHelpContext(helpCtx);
    QFont font = form->font();
    // Only the family comes from MessDlgFont, even with MessDlgUseFont off. The rectangles have
    // been computed by now and are not measured again.
    font.setFamily(MessDlgFont().family());
    form->setFont(font);
    return form;
}

int RunMessDlg(TMessageForm& form)
{
    // The optional is copied, so its value survives the reset on the next line. Clearing it first
    // makes one prepared answer serve exactly one box, and it wins over a hook.
    if (const std::optional<int> answer = NextAnswer()) {
        NextAnswer().reset();
        return *answer;
    }
    // The hook gets the finished form, not yet shown by this function, and what it returns becomes
    // the box's answer.
    if (Hook())
        return Hook()(form);
    return form.exec();
}

} // namespace

int MessDlgPosLang(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx,
                   int x, int y, int lang)
{
    const std::unique_ptr<TMessageForm> form = BuildMessDlg(msg, kind, buttons, helpCtx, lang);
    // A negative coordinate keeps the centred position, each axis on its own: x = 100 with y = -1
    // moves the box sideways only. MessDlgLang relies on this.
    if (x >= 0)
        form->move(x, form->pos().y());
    if (y >= 0)
        form->move(form->pos().x(), y);
    return RunMessDlg(*form);
}

int MessDlgDefault(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons,
                   TMessDlgButton defaultButton)
{
    const std::unique_ptr<TMessageForm> form = BuildMessDlg(msg, kind, buttons, 0, MessDlgLanguage);
    // If the box lacks that button, the default and focus from CreateMessDlg stay. The focus has
    // to move along with the default, because Enter presses the focused button.
    if (auto* button = form->findChild<QPushButton*>(MessDlgButtonName(defaultButton))) {
        form->SetDefaultButton(button);
        button->setFocus(Qt::OtherFocusReason);
    }
    return RunMessDlg(*form);
}

int MessDlgNoDefault(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons)
{
    const std::unique_ptr<TMessageForm> form = BuildMessDlg(msg, kind, buttons, 0, MessDlgLanguage);
    // Comes after the building, when the buttons, the default and the focus are already in place.
    form->AnswerOnlyDeliberately();
    return RunMessDlg(*form);
}

int MessDlgLang(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx,
                int lang)
{
    return MessDlgPosLang(msg, kind, buttons, helpCtx, -1, -1, lang);
}

int MessDlg(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx)
{
    return MessDlgLang(msg, kind, buttons, helpCtx, MessDlgLanguage);
}

// Holds one answer, not a queue: a second call before a box is asked replaces the first.
void SetMessDlgNextAnswer(int result)
{
    NextAnswer() = result;
}

void SetMessDlgHook(TMessDlgHook hook)
{
    Hook() = std::move(hook);
}

namespace {

// A line of the pen's colour from a to b, b itself left out.
void DrawSpan(QPainter& canvas, bool vertical, int across, int a, int b)
{
    if (a == b)
        return;
    // drawLine paints both end points, so the end at b is pulled in by one: from 0 to 10 paints 0
    // to 9, and from 10 to 0 paints 10 down to 1.
    const int first = a < b ? a : b + 1;
    const int last = a < b ? b - 1 : a;
    if (vertical)
        canvas.drawLine(across, first, across, last);
    else
        canvas.drawLine(first, across, last, across);
}

} // namespace

void GradientFill(QPainter& canvas, const QRect& rect, bool alongX, const QList<quint32>& colors)
{
    if (colors.size() < 2)
        throw AppError(QStringLiteral("Um degradê precisa de pelo menos duas cores."));
    const int segments = int(colors.size()) - 1;
    const int left = rect.left();
    const int top = rect.top();
    const int right = rect.left() + rect.width();
    const int bottom = rect.top() + rect.height();
    const int extent = alongX ? right - left : bottom - top;

    QList<std::array<int, 3>> rgb;
    for (quint32 color : colors) {
        const quint32 plain = MessDlgColorToRgb(color);
        rgb.append({int(plain & 0xFF), int((plain >> 8) & 0xFF), int((plain >> 16) & 0xFF)});
    }

    const QPen savedPen = canvas.pen();
    const bool savedAntialiasing = canvas.testRenderHint(QPainter::Antialiasing);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    QPen pen = savedPen;
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::SquareCap);

    const int step = RoundHalfEven(double(extent) / segments);
    for (int i = 0; i < segments; ++i) {
        const int count = i == segments - 1 ? extent - i * step - 1 : step;
        for (int j = 0; j <= count; ++j) {
            const int position = i * step + j;
            // A one-line segment has no way to go: it takes its first colour.
            const double fraction = count == 0 ? 0.0 : double(j) / count;
            int parts[3];
            for (int k = 0; k < 3; ++k) {
                const double start = rgb[i][k];
                const double end = rgb[i + 1][k];
                parts[k] = int(std::trunc(start + (end - start) * fraction));
            }
            pen.setColor(QColor(parts[0], parts[1], parts[2]));
            canvas.setPen(pen);
            if (alongX)
                DrawSpan(canvas, true, left + position, top, bottom);
            else
                DrawSpan(canvas, false, top + position, left, right);
        }
    }

    canvas.setPen(savedPen);
    canvas.setRenderHint(QPainter::Antialiasing, savedAntialiasing);
}
