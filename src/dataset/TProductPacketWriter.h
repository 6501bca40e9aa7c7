#pragma once

#include "dataset/TProductRecord.h"

#include <QByteArray>
#include <QVector>
#include <functional>
#include <string_view>

// Builds the catalogue's XML data packet: one line of Windows-1252 bytes holding the field
// list and the given rows, without row states or change log.
class TProductPacketWriter
{
public:
    static QByteArray Write(const QVector<TProductRecord>& records);
    // The same bytes handed to sink piece by piece, some 64 KB at a time; a false answer
    // stops the writing.
    using Sink = std::function<bool(const char* data, qsizetype size)>;
    static void WriteTo(const QVector<TProductRecord>& records, const Sink& sink);

    // Everything before the first row, and everything after the last.
    static const QByteArray& Head();
    static constexpr std::string_view Tail = "</ROWDATA></DATAPACKET>";

    // The r8 form: the shortest decimal of at most 16 significant digits that reads back
    // as the same number (the 16-digit rounding when none does), "." as decimal point,
    // exponent form only below 1E-5 and from 1E16 on.
    static QByteArray FormatFloat(double value);
    static void AppendEscaped(QByteArray& out, const QByteArray& bytes);
};
