#pragma once

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;
class TMessageForm;

// The program's own modal message box: a stay-on-top window sized to its text, with the
// kind's icon and caption and buttons captioned in one of ten languages.

enum TMessDlgKind : quint8
{
    dkWarning = 0,
    dkError = 1,
    dkInformation = 2,
    dkConfirmation = 3,
    dkCustom = 4,
};

// Bit numbers in a TMessDlgButtons set.
enum TMessDlgButton : quint8
{
    dbYes = 0,
    dbNo = 1,
    dbOK = 2,
    dbCancel = 3,
    dbAbort = 4,
    dbRetry = 5,
    dbIgnore = 6,
    dbAll = 7,
    dbNoToAll = 8,
    dbYesToAll = 9,
    dbHelp = 10,
    dbCancel2 = 11,
};

// A set of TMessDlgButton bits; bits 12 to 15 are ignored. 3 is Yes plus No.
using TMessDlgButtons = quint16;
constexpr TMessDlgButtons MessDlgButtonBit(TMessDlgButton button)
{
    return TMessDlgButtons(1u << button);
}

// Numbers above 9 give the English texts.
enum TMessDlgLanguage : quint8
{
    lgEnglish = 0,
    lgRussian = 1,
    lgPortuguese = 2,
    lgTurkish = 3,
    lgGerman = 4,
    lgDutch = 5,
    lgFrench = 6,
    lgGreek = 7,
    lgSpanish = 8,
    lgItalian = 9,
};

// The numbers a dialog returns; a button with mrNone does not close it.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2; // also the close box
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

int MessDlgButtonResult(TMessDlgButton button);
QString MessDlgButtonName(TMessDlgButton button); // the button control's object name
QString MessDlgButtonCaption(TMessDlgButton button, int lang);
QString MessDlgKindCaption(TMessDlgKind kind, int lang); // empty for dkCustom

// Look settings, read each time a dialog is built. Colours are 0x00BBGGRR, or a system
// colour (high bit set, the low byte naming it), resolved by MessDlgColorToRgb.
extern quint8 MessDlgLanguage;
extern bool MessDlgBorder;
extern bool MessDlgGradient;
extern quint32 MessDlgGradientColor1;
extern quint32 MessDlgGradientColor2;
extern bool MessDlgRounded;
extern int MessDlgCornerRadius;
extern bool MessDlgStyledButtons;
extern quint8 MessDlgButtonScheme;
extern bool MessDlgStyledPanel;
extern quint8 MessDlgPanelScheme;
extern bool MessDlgUseFont;
// A function because a font cannot be made before the application object exists.
QFont& MessDlgFont();
// Puts every setting, the font included, back to its default.
void ResetMessDlgSettings();

quint32 MessDlgColorToRgb(quint32 color);

int MessDlg(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx);
int MessDlgLang(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx,
                int lang);
// x or y below 0 keeps the window centred on that axis.
int MessDlgPosLang(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx,
                   int x, int y, int lang);
// As MessDlg, with defaultButton as the default and focused button: for a question whose
// careless Enter must not do harm.
int MessDlgDefault(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons,
                   TMessDlgButton defaultButton);
// As MessDlg, for a question that only a deliberate answer closes: no default button, Enter
// and Escape do nothing, and each button also answers to its first letter. The close box
// gives mrCancel.
int MessDlgNoDefault(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons);
// A new dialog, not shown, without parent; the caller shows and deletes it.
TMessageForm* CreateMessDlg(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons,
                            int lang);

// Test seams, so that no test and no window test waits in a modal loop.
// SetMessDlgNextAnswer: the next dialog is built but not shown, and returns result.
// SetMessDlgHook: every dialog is built and handed to the hook instead of being shown;
// the hook's return value is the dialog's result. An empty hook shows dialogs again.
// The next answer, when set, wins over the hook.
void SetMessDlgNextAnswer(int result);
using TMessDlgHook = std::function<int(TMessageForm& form)>;
void SetMessDlgHook(TMessDlgHook hook);

// Fills rect with a gradient through colors, left to right when alongX, top to bottom
// otherwise. Raises AppError "Please specify at least two colors".
void GradientFill(QPainter& canvas, const QRect& rect, bool alongX, const QList<quint32>& colors);

struct TMessDlgButtonPlace
{
    TMessDlgButton Button;
    QRect Bounds;
};

// Where everything of a dialog goes, in pixels.
struct TMessDlgLayout
{
    int HM = 0, VM = 0, HS = 0, VS = 0, BW = 0, BH = 0, BS = 0;
    QSize Client;       // the area that icon, text and buttons are laid out in
    QSize WindowClient; // the window's own area: Client, or the whole window when rounded
    QRect Outer;        // the window on the screen, frame included
    QRect Icon;         // empty when the kind has no icon
    QRect Label;
    QList<TMessDlgButtonPlace> Buttons;
    int DefaultButton = -1; // a TMessDlgButton, or -1 for none
    int CancelButton = -1;
};

struct TMessDlgMetrics
{
    QSize CharSize; // average character width and line height of the dialog's font
    QSize TextSize; // the word-wrapped message
    QSize ScreenSize;
    QSize FrameSize{0, 0}; // what a frame adds to the client size, when the window has one
    bool HasIcon = true;
    bool Border = true;
    bool Rounded = false; // the rounded outline, which removes the frame
};

TMessDlgLayout MessDlgLayout(const TMessDlgMetrics& metrics, TMessDlgButtons buttons);
