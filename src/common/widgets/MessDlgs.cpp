#include "common/widgets/MessDlgs.h"

#include "common/widgets/TMessageForm.h"

quint8 MessDlgLanguage = lgPortuguese;
bool MessDlgBorder = true;
bool MessDlgGradient = false;
quint32 MessDlgGradientColor1 = 15448477;
quint32 MessDlgGradientColor2 = 16749885;
bool MessDlgRounded = false;
int MessDlgCornerRadius = 15;
bool MessDlgStyledButtons = false;
quint8 MessDlgButtonScheme = 8;
bool MessDlgStyledPanel = false;
quint8 MessDlgPanelScheme = 4;
bool MessDlgUseFont = false;

QFont& MessDlgFont()
{
    static QFont font;
    return font;
}
void ResetMessDlgSettings() {}
quint32 MessDlgColorToRgb(quint32 color)
{
    return color;
}
int MessDlgButtonResult(TMessDlgButton)
{
    return 0;
}
QString MessDlgButtonName(TMessDlgButton)
{
    return {};
}
QString MessDlgButtonCaption(TMessDlgButton, int)
{
    return {};
}
QString MessDlgKindCaption(TMessDlgKind, int)
{
    return {};
}
int MessDlg(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx)
{
    return MessDlgLang(msg, kind, buttons, helpCtx, MessDlgLanguage);
}
int MessDlgLang(const QString& msg, TMessDlgKind kind, TMessDlgButtons buttons, int helpCtx,
                int lang)
{
    return MessDlgPosLang(msg, kind, buttons, helpCtx, -1, -1, lang);
}
int MessDlgPosLang(const QString&, TMessDlgKind, TMessDlgButtons, int, int, int, int)
{
    return mrCancel;
}
TMessageForm* CreateMessDlg(const QString&, TMessDlgKind, TMessDlgButtons, int)
{
    return new TMessageForm;
}
void SetMessDlgNextAnswer(int) {}
void SetMessDlgHook(TMessDlgHook) {}
void GradientFill(QPainter&, const QRect&, bool, const QList<quint32>&) {}
TMessDlgLayout MessDlgLayout(const TMessDlgMetrics&, TMessDlgButtons)
{
    return {};
}
