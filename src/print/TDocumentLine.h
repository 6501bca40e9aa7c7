#pragma once

#include <QString>

// One line of a receipt document. Text from data (a product, a company, a journal field)
// is printed exactly as it stands, whatever it holds; only the builder's own steps (font
// size, blank lines, cut) are commands. The keyword form (TAMANHOFONTE14, PULARLINHAS3,
// CORTARPAPEL1) is how a document reads as text, in the viewer and in FILE.TXT; a line read
// back from text acts on its keyword as it always did.
struct TDocumentLine
{
    enum class Kind
    {
        Text,
        Skip,
        Cut,
        Font,
        Barcode, // a CODE128 barcode of the digits in text
        Drawer,  // a port printer opens the cash drawer; nothing on paper
    };

    Kind kind = Kind::Text;
    // Text; Barcode: its digits, an even count of them.
    QString text;
    // Skip: blank lines; Cut: 1 cuts totally, anything else partially; Font: points.
    int number = 0;
    // Text: how many characters at its end print whole on one line (a price); the text before
    // them is cut to leave them room where the line passes the printed line's width.
    int wholeEnd = 0;

    static TDocumentLine Plain(const QString& text) { return {Kind::Text, text, 0}; }
    static TDocumentLine EndingWhole(const QString& text, const QString& end)
    {
        return {Kind::Text, text + end, 0, int(end.size())};
    }
    static TDocumentLine FontSize(int points) { return {Kind::Font, QString(), points}; }
    static TDocumentLine BlankLines(int count) { return {Kind::Skip, QString(), count}; }
    static TDocumentLine CutPaper(int number) { return {Kind::Cut, QString(), number}; }
    static TDocumentLine Bars(const QString& digits) { return {Kind::Barcode, digits, 0}; }
    static TDocumentLine OpenDrawer() { return {Kind::Drawer, QString(), 0}; }

    // The line as a reader of text sees it. The drawer's has no keyword: read back, it is
    // text, so that no document's text opens the drawer.
    QString KeywordText() const;
    // A line of text, its first keyword acted on: CORTARPAPEL before PULARLINHAS before
    // TAMANHOFONTE anywhere in the line, the number made of every digit of the line (0 when
    // there is none or it does not fit an int); CODIGODEBARRAS only as a whole line, with
    // nothing but an even count of digits after it.
    static TDocumentLine FromKeywordText(const QString& line);

    bool operator==(const TDocumentLine&) const = default;
};
