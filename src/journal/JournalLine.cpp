#include "journal/JournalLine.h"

#include "journal/JournalFieldText.h"

#include <algorithm>

namespace {

using JournalFieldText::Money;

// A spreadsheet runs a cell that begins so as a formula.
bool LooksLikeFormula(QStringView text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r' ||
           c == u'\'';
}

QString Quoted(const QString& field)
{
    return u'"' + QString(field).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// A line of the journal is one line of the file, whatever its texts hold.
QString OneLine(QString text)
{
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    return text.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
        .replace(u'\n', u' ')
        .replace(u'\r', u' ');
}

QString TextField(const QString& text)
{
    // Behind an apostrophe a spreadsheet shows it as text; an apostrophe of the text's own
    // is doubled, so that reading takes exactly one away.
    const QString shown = LooksLikeFormula(text) ? u'\'' + text : text;
    if (shown.contains(u';') || shown.contains(u'"') || shown.contains(u'\n') ||
        shown.contains(u'\r'))
        return Quoted(shown);
    return shown;
}

} // namespace

namespace JournalLine {

QByteArray Of(const JournalEvent& source, JournalChain& chain)
{
    using namespace JournalLayout;
    JournalEvent e = source;
    std::array<QByteArray, MostColumns> utf8;
    std::array<QByteArrayView, MostColumns> texts{};
    const QString kind = JournalKinds::Spelling(e.kind);
    for (qsizetype c = 0; c < MostColumns; ++c) {
        const JournalColumn& column = Columns[size_t(c)];
        if (column.form == JournalForm::Kind)
            utf8[size_t(c)] = kind.toUtf8();
        else if (column.form == JournalForm::Text)
            utf8[size_t(c)] = (column.text(e) = OneLine(column.text(e))).toUtf8();
        else
            continue;
        texts[size_t(c)] = utf8[size_t(c)];
    }
    e.sequence = chain.lastSequence + 1;
    const qint64 worth =
        e.kind == JournalKind::Reduzido ? std::min<qint64>(e.reduced, 0) : std::max(e.Value(), 0LL);
    LineValues values;
    const QDate day = e.when.date();
    const QTime time = e.when.time();
    values.date = day.year() * 10000 + day.month() * 100 + day.day();
    values.time = time.hour() * 10000 + time.minute() * 100 + time.second();
    values.cents = JournalFieldText::Cents(e.product.precoCurrency);
    values.valueCents = JournalFieldText::Cents(worth);
    const quint64 check =
        JournalCheck::Mix(chain.lastCheck, JournalCheck::ValuesHash(e, values, texts));
    chain.lastCheck = chain.goodCheck = check;
    chain.lastSequence = chain.goodSequence = e.sequence;

    QString fields;
    fields.reserve(256);
    for (const JournalColumn& column : Columns) {
        if (&column != &Columns.front())
            fields += u';';
        switch (column.form) {
        case JournalForm::Date:
            fields += JournalFieldText::DateText(day);
            break;
        case JournalForm::Time:
            fields += JournalFieldText::TimeText(time);
            break;
        case JournalForm::Kind:
            fields += kind;
            break;
        case JournalForm::Text:
            fields += TextField(column.text(e));
            break;
        case JournalForm::Id:
            fields += (e.product.hasId ? QString::number(e.product.id) : QString());
            break;
        case JournalForm::Price:
            fields += (e.product.hasId ? Money(e.product.precoCurrency) : QString());
            break;
        case JournalForm::Number: {
            const qint64 number = column.get(e);
            fields += (number == 0 && column.blankZero ? QString() : QString::number(number));
            break;
        }
        case JournalForm::Amount: {
            const qint64 amount = column.get(e);
            fields += (JournalFieldText::Cents(amount) == 0 ? QString() : Money(amount));
            break;
        }
        case JournalForm::Value:
            fields += Money(worth);
            break;
        case JournalForm::Check:
            fields += JournalCheck::Text(check);
            break;
        }
    }
    fields += QStringLiteral("\r\n");
    return fields.toUtf8();
}

} // namespace JournalLine
