#include "dataset/TProductPacketReader.h"

#include "common/AppError.h"
#include "common/CodePage.h"
#include "dataset/ProdutoText.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr std::array<const char*, ProductFieldCount> FieldNames = {"Id", "Produto", "Preco",
                                                                   "Contador"};
constexpr std::array<const char*, ProductFieldCount> FieldTypes = {"i4", "string", "r8", "i4"};
constexpr quint32 RowOriginal = 1;
constexpr quint32 RowDeleted = 2;

// A fault in the content; the reader's position says where it is.
struct PacketError
{
    QString what;
};

bool Is(QStringView a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

int FieldIndex(QStringView name)
{
    for (int i = 0; i < ProductFieldCount; ++i) {
        if (Is(name, FieldNames[i]))
            return i;
    }
    return -1;
}

bool AllDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

qint32 ParseI4(QStringView text, const char* field)
{
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    if (!AllDigits(digits))
        throw PacketError{QStringLiteral("value \"%1\" of field %2 is not an integer")
                              .arg(text.toString(), QLatin1String(field))};
    qint64 value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(1) << 31)
            break;
    }
    if (text.startsWith(u'-'))
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw PacketError{QStringLiteral("value \"%1\" of field %2 is out of range")
                              .arg(text.toString(), QLatin1String(field))};
    return qint32(value);
}

double ParseR8(QStringView text, const char* field)
{
    // Decimal or exponent form only: no blanks, no "inf" or "nan", no hexadecimal.
    char buffer[64];
    qsizetype length = 0;
    bool digitSeen = false;
    bool valid = !text.isEmpty() && text.size() < qsizetype(sizeof buffer);
    for (qsizetype i = 0; valid && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= '0' && c <= '9')
            digitSeen = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            valid = false;
        if (c == '+' && i == 0)
            continue;
        buffer[length++] = char(c);
    }
    double value = 0;
    if (valid && digitSeen) {
        const auto result = std::from_chars(buffer, buffer + length, value);
        valid = result.ec == std::errc() && result.ptr == buffer + length;
        if (result.ec == std::errc::result_out_of_range && result.ptr == buffer + length) {
            // Values too small for a normal double still read back as the nearest one.
            bool ok = false;
            value = QLocale::c().toDouble(QLatin1String(buffer, length), &ok);
            valid = std::isfinite(value) && std::fabs(value) < 1;
        }
    }
    if (!valid || !digitSeen || !std::isfinite(value))
        throw PacketError{QStringLiteral("value \"%1\" of field %2 is not a number")
                              .arg(text.toString(), QLatin1String(field))};
    return value;
}

class Parser
{
public:
    explicit Parser(const QString& text) : m_xml(text) {}

    QVector<TProductRecord> Run()
    {
        QVector<TProductRecord> records;
        while (!m_xml.atEnd()) {
            switch (m_xml.readNext()) {
            case QXmlStreamReader::StartElement:
                StartElement(records);
                break;
            case QXmlStreamReader::EndElement:
                m_path.removeLast();
                break;
            case QXmlStreamReader::Characters:
                if (!m_xml.isWhitespace())
                    throw PacketError{QStringLiteral("unexpected text")};
                break;
            case QXmlStreamReader::DTD:
                throw PacketError{QStringLiteral("a document type declaration is not allowed")};
            case QXmlStreamReader::EntityReference:
                throw PacketError{
                    QStringLiteral("unknown entity \"%1\"").arg(m_xml.name().toString())};
            default:
                break;
            }
        }
        if (m_xml.hasError())
            throw PacketError{m_xml.errorString()};
        if (!m_rowDataSeen)
            throw PacketError{QStringLiteral("the packet has no ROWDATA element")};
        return records;
    }

    QXmlStreamReader& Xml() { return m_xml; }

private:
    enum Element : int
    {
        DataPacket,
        MetaData,
        Fields,
        Field,
        Params,
        RowData,
        Row
    };

    void StartElement(QVector<TProductRecord>& records)
    {
        const QStringView name = m_xml.name();
        const Element parent = m_path.isEmpty() ? Element(-1) : m_path.last();
        Element element;
        if (m_path.isEmpty() && name == u"DATAPACKET")
            element = DataPacket;
        else if (parent == DataPacket && name == u"METADATA" && !m_metaDataSeen)
            element = MetaData;
        else if (parent == DataPacket && name == u"ROWDATA" && m_fieldsSeen && !m_rowDataSeen)
            element = RowData;
        else if (parent == MetaData && name == u"FIELDS" && !m_fieldsSeen)
            element = Fields;
        else if (parent == MetaData && name == u"PARAMS")
            element = Params;
        else if (parent == Fields && name == u"FIELD")
            element = Field;
        else if (parent == RowData && name == u"ROW")
            element = Row;
        else if (m_path.isEmpty())
            throw PacketError{
                QStringLiteral("the root element is <%1>, not <DATAPACKET>").arg(name.toString())};
        else
            throw PacketError{QStringLiteral("unexpected element <%1>").arg(name.toString())};

        switch (element) {
        case MetaData:
            m_metaDataSeen = true;
            break;
        case Fields:
            m_fieldsSeen = true;
            break;
        case Field:
            ReadField();
            break;
        case RowData:
            m_rowDataSeen = true;
            CheckFields();
            break;
        case Row:
            ReadRow(records);
            break;
        default:
            break;
        }
        m_path.append(element);
    }

    void ReadField()
    {
        QStringView attrName, fieldType;
        bool hasName = false, hasType = false;
        for (const QXmlStreamAttribute& attribute : m_xml.attributes()) {
            if (Is(attribute.name(), "attrname")) {
                attrName = attribute.value();
                hasName = true;
            } else if (Is(attribute.name(), "fieldtype")) {
                fieldType = attribute.value();
                hasType = true;
            }
        }
        if (!hasName || !hasType)
            throw PacketError{QStringLiteral("a FIELD lacks its attrname or fieldtype")};
        const int index = FieldIndex(attrName);
        if (index < 0)
            throw PacketError{QStringLiteral("unknown field \"%1\"").arg(attrName.toString())};
        if (m_fieldDefined[index])
            throw PacketError{
                QStringLiteral("field \"%1\" is defined twice").arg(attrName.toString())};
        if (!Is(fieldType, FieldTypes[index]))
            throw PacketError{QStringLiteral("field %1 has type \"%2\" instead of \"%3\"")
                                  .arg(QLatin1String(FieldNames[index]), fieldType.toString(),
                                       QLatin1String(FieldTypes[index]))};
        m_fieldDefined[index] = true;
    }

    void CheckFields() const
    {
        for (int i = 0; i < ProductFieldCount; ++i) {
            if (!m_fieldDefined[i])
                throw PacketError{QStringLiteral("the field list lacks the field %1")
                                      .arg(QLatin1String(FieldNames[i]))};
        }
    }

    void ReadRow(QVector<TProductRecord>& records)
    {
        TProductRecord record;
        record.nulls = 0xF;
        quint32 rowState = 0;
        for (const QXmlStreamAttribute& attribute : m_xml.attributes()) {
            const QStringView name = attribute.name();
            const QStringView value = attribute.value();
            const int index = FieldIndex(name);
            if (index < 0) {
                if (Is(name, "RowState"))
                    rowState = ParseRowState(value);
                continue;
            }
            const auto field = ProductField(index);
            if (record.nulls & 0x10 << index)
                throw PacketError{QStringLiteral("field %1 appears twice in a row")
                                      .arg(QLatin1String(FieldNames[index]))};
            record.nulls |= quint8(0x10 << index);
            if (value.isEmpty())
                continue;
            switch (field) {
            case ProductField::Id:
                record.id = ParseI4(value, FieldNames[index]);
                break;
            case ProductField::Contador:
                record.contador = ParseI4(value, FieldNames[index]);
                break;
            case ProductField::Preco:
                record.preco = ParseR8(value, FieldNames[index]);
                break;
            case ProductField::Produto:
                record.produto = EncodeProduto(value).left(TProductRecord::ProdutoWidth);
                break;
            }
            record.setNull(field, false);
        }
        record.nulls &= 0xF;
        if (record.isNull(ProductField::Produto))
            record.produto.clear();
        if (!(rowState & (RowOriginal | RowDeleted)))
            records.append(std::move(record));
    }

    static quint32 ParseRowState(QStringView value)
    {
        if (!AllDigits(value))
            throw PacketError{
                QStringLiteral("RowState \"%1\" is not a number").arg(value.toString())};
        QStringView digits = value;
        while (digits.size() > 1 && digits.front() == u'0')
            digits = digits.mid(1);
        if (digits.size() > 9)
            throw PacketError{
                QStringLiteral("RowState \"%1\" is out of range").arg(value.toString())};
        return digits.toUInt();
    }

    QXmlStreamReader m_xml;
    QVector<Element> m_path;
    std::array<bool, ProductFieldCount> m_fieldDefined{};
    bool m_metaDataSeen = false;
    bool m_fieldsSeen = false;
    bool m_rowDataSeen = false;
};

QString Where(const QString& fileName, const QString& what, qint64 line, qint64 column)
{
    return QStringLiteral("Cannot read the catalogue file \"%1\": %2 (line %3, column %4)")
        .arg(fileName, what)
        .arg(line)
        .arg(column);
}

} // namespace

QVector<TProductRecord> TProductPacketReader::Read(const QByteArray& bytes, const QString& fileName)
{
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0) {
        const qsizetype lineStart = bytes.lastIndexOf('\n', nul) + 1;
        throw AppError(Where(fileName, QStringLiteral("the file holds a NUL byte"),
                             bytes.left(nul).count('\n') + 1, nul - lineStart + 1));
    }
    Parser parser(CodePageToWide(bytes, CP_WINDOWS1252));
    try {
        return parser.Run();
    } catch (const PacketError& error) {
        throw AppError(Where(fileName, error.what, parser.Xml().lineNumber(),
                             parser.Xml().columnNumber() + 1));
    }
}
