#include "dataset/TProductPacketReader.h"

#include "common/AppError.h"
#include "common/CodePage.h"
#include "dataset/ProdutoText.h"

#include <QLocale>
#include <QXmlStreamReader>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr quint32 RowOriginal = 1;
constexpr quint32 RowDeleted = 2;

// A fault in the content; the reader's position says where it is.
struct PacketError
{
    QString what;
};

// A fault found in the raw bytes, at offset.
struct ByteError
{
    qsizetype offset;
    QString what;
};

// Text from the file as a message quotes it: a value of megabytes would swamp the error box.
QString Shown(QStringView text, qsizetype longest = 60)
{
    if (text.size() <= longest)
        return text.toString();
    return text.left(longest).toString() + QStringLiteral("...");
}

bool IsControl(uchar c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Line and column, from 1, of the byte at offset, counted as the XML reader counts them:
// LF, CR and CR LF each end a line.
std::pair<qint64, qint64> PositionOf(const QByteArray& bytes, qsizetype offset)
{
    qint64 line = 1;
    qsizetype lineStart = 0;
    const char* data = bytes.constData();
    for (qsizetype i = 0; i < offset; ++i) {
        if (data[i] == '\n' ||
            (data[i] == '\r' && (i + 1 == bytes.size() || data[i + 1] != '\n'))) {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

// One pass over the raw markup before the XML reader sees it. The reader takes in every
// attribute of a start tag before it returns the tag, checking each against all before it,
// and parses a document type declaration's attribute lists the same way: a few megabytes
// of attributes cost minutes. So tags are counted here, and document types refused, where
// it costs one pass. Older programs also left control bytes in descriptions, which XML
// cannot carry; inside attribute values they become "?", as this program stores them.
// The pass follows the markup only as far as the reader does: where the reader is bound to
// stop at an error, the pass stops too. Returns the bytes to parse.
QByteArray CheckMarkup(const QByteArray& bytes)
{
    const std::string_view data(bytes.constData(), size_t(bytes.size()));
    QByteArray result = bytes;
    char* out = nullptr; // set once a control byte has to be replaced
    size_t i = 0;
    // Moves past the end of a comment, CDATA section or processing instruction.
    const auto skipTo = [&](std::string_view end) {
        const size_t found = data.find(end, i);
        i = found == data.npos ? data.size() : found + end.size();
    };
    while (true) {
        i = data.find('<', i);
        if (i == data.npos)
            return result;
        const size_t tag = i;
        const std::string_view rest = data.substr(tag);
        if (rest.starts_with("<!--")) {
            i += 4;
            skipTo("-->");
        } else if (rest.starts_with("<![CDATA[")) {
            i += 9;
            skipTo("]]>");
        } else if (rest.starts_with("<?")) {
            i += 2;
            skipTo("?>");
        } else if (rest.starts_with("<!DOCTYPE")) {
            throw ByteError{
                qsizetype(tag),
                QStringLiteral("declaração de tipo de documento (DOCTYPE) não é permitida")};
        } else if (rest.starts_with("<!")) {
            return result;
        } else if (rest.starts_with("</")) {
            i = data.find('>', i);
            if (i == data.npos)
                return result;
            ++i;
        } else {
            // In a start tag the reader can get through, every attribute has exactly one "="
            // outside the quoted values.
            int attributes = 0;
            for (++i; i < data.size() && data[i] != '>'; ++i) {
                const char c = data[i];
                if (c == '<')
                    return result;
                if (c == '=' && ++attributes > TProductPacketReader::MaxAttributes) {
                    const size_t nameEnd = data.find_first_of(" \t\r\n/>=\"'", tag + 1);
                    const QByteArray name = bytes.mid(
                        qsizetype(tag + 1), qsizetype(qMin(nameEnd, data.size()) - tag - 1));
                    throw ByteError{qsizetype(tag),
                                    QStringLiteral("o elemento <%1> tem mais de %2 atributos")
                                        .arg(Shown(CodePageToWide(name.left(64), CP_WINDOWS1252)))
                                        .arg(TProductPacketReader::MaxAttributes)};
                }
                if (c != '"' && c != '\'')
                    continue;
                for (++i; i < data.size() && data[i] != c; ++i) {
                    if (data[i] == '<')
                        return result;
                    if (IsControl(uchar(data[i]))) {
                        if (!out)
                            out = result.data();
                        out[i] = '?';
                    }
                }
                if (i == data.size())
                    return result;
            }
            ++i;
        }
    }
}

bool Is(QStringView a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

int FieldIndex(QStringView name)
{
    for (int i = 0; i < ProductFieldCount; ++i) {
        if (Is(name, ProductFields[size_t(i)].name))
            return i;
    }
    return -1;
}

QLatin1String FieldName(int index)
{
    return QLatin1String(ProductFields[size_t(index)].name);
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

qint32 ParseI4(QStringView text, QLatin1String field)
{
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    if (!AllDigits(digits))
        throw PacketError{QStringLiteral("o valor \"%1\" do campo %2 não é um número inteiro")
                              .arg(Shown(text), field)};
    qint64 value = 0;
    for (const QChar c : digits) {
        value = value * 10 + (c.unicode() - u'0');
        if (value > qint64(1) << 31)
            break;
    }
    if (text.startsWith(u'-'))
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        throw PacketError{
            QStringLiteral("o valor \"%1\" do campo %2 está fora do intervalo permitido")
                .arg(Shown(text), field)};
    return qint32(value);
}

double ParseR8(QStringView text, QLatin1String field)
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
        throw PacketError{
            QStringLiteral("o valor \"%1\" do campo %2 não é um número").arg(Shown(text), field)};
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
                    throw PacketError{QStringLiteral("texto inesperado")};
                break;
            case QXmlStreamReader::DTD:
                throw PacketError{
                    QStringLiteral("declaração de tipo de documento (DOCTYPE) não é permitida")};
            case QXmlStreamReader::EntityReference:
                throw PacketError{
                    QStringLiteral("entidade desconhecida \"%1\"").arg(Shown(m_xml.name()))};
            default:
                break;
            }
        }
        if (m_xml.hasError())
            throw PacketError{Shown(m_xml.errorString(), 200)};
        if (!m_rowDataSeen)
            throw PacketError{QStringLiteral("o pacote de dados não tem o elemento ROWDATA")};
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
                QStringLiteral("o elemento raiz é <%1>, e não <DATAPACKET>").arg(Shown(name))};
        else
            throw PacketError{QStringLiteral("elemento inesperado <%1>").arg(Shown(name))};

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
            throw PacketError{
                QStringLiteral("um elemento FIELD está sem o atributo attrname ou fieldtype")};
        const int index = FieldIndex(attrName);
        if (index < 0)
            throw PacketError{QStringLiteral("campo desconhecido \"%1\"").arg(Shown(attrName))};
        if (m_fieldDefined[index])
            throw PacketError{
                QStringLiteral("o campo \"%1\" está definido duas vezes").arg(Shown(attrName))};
        const char* expectedType = ProductFields[size_t(index)].fieldType;
        if (!Is(fieldType, expectedType))
            throw PacketError{
                QStringLiteral("o campo %1 tem o tipo \"%2\" em vez de \"%3\"")
                    .arg(FieldName(index), Shown(fieldType), QLatin1String(expectedType))};
        m_fieldDefined[index] = true;
    }

    void CheckFields() const
    {
        for (int i = 0; i < ProductFieldCount; ++i) {
            if (!m_fieldDefined[i])
                throw PacketError{
                    QStringLiteral("a lista de campos não contém o campo %1").arg(FieldName(i))};
        }
    }

    void ReadRow(QVector<TProductRecord>& records)
    {
        TProductRecord record = TProductRecord::AllNull();
        // Which fields this row named, empty values included: a field may appear once.
        std::array<bool, ProductFieldCount> seen{};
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
            if (seen[size_t(index)])
                throw PacketError{QStringLiteral("o campo %1 aparece duas vezes no mesmo registro")
                                      .arg(FieldName(index))};
            seen[size_t(index)] = true;
            if (value.isEmpty())
                continue;
            switch (field) {
            case ProductField::Id:
                record.id = ParseI4(value, FieldName(index));
                break;
            case ProductField::Contador:
                record.contador = ParseI4(value, FieldName(index));
                break;
            case ProductField::Preco:
                record.preco = ParseR8(value, FieldName(index));
                break;
            case ProductField::Produto:
                record.produto = EncodeProduto(value).left(TProductRecord::ProdutoWidth);
                break;
            }
            record.setNull(field, false);
        }
        if (record.isNull(ProductField::Produto))
            record.produto.clear();
        if (!(rowState & (RowOriginal | RowDeleted)))
            records.append(std::move(record));
    }

    static quint32 ParseRowState(QStringView value)
    {
        if (!AllDigits(value))
            throw PacketError{
                QStringLiteral("o valor \"%1\" de RowState não é um número").arg(Shown(value))};
        QStringView digits = value;
        while (digits.size() > 1 && digits.front() == u'0')
            digits = digits.mid(1);
        if (digits.size() > 9)
            throw PacketError{
                QStringLiteral("o valor \"%1\" de RowState está fora do intervalo permitido")
                    .arg(Shown(value))};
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
    return QStringLiteral(
               "Não foi possível ler o arquivo de produtos \"%1\": %2 (linha %3, coluna %4)")
        .arg(fileName, what)
        .arg(line)
        .arg(column);
}

} // namespace

QVector<TProductRecord> TProductPacketReader::Read(const QByteArray& bytes, const QString& fileName)
{
    QByteArray markup;
    try {
        if (bytes.size() > MaxCatalogueBytes)
            throw ByteError{
                MaxCatalogueBytes,
                QStringLiteral("o arquivo tem mais de %1 bytes").arg(MaxCatalogueBytes)};
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0)
            throw ByteError{nul, QStringLiteral("o arquivo contém um byte NUL")};
        markup = CheckMarkup(bytes);
    } catch (const ByteError& error) {
        const auto [line, column] = PositionOf(bytes, error.offset);
        throw AppError(Where(fileName, error.what, line, column));
    }
    Parser parser(CodePageToWide(markup, CP_WINDOWS1252));
    try {
        return parser.Run();
    } catch (const PacketError& error) {
        throw AppError(Where(fileName, error.what, parser.Xml().lineNumber(),
                             parser.Xml().columnNumber() + 1));
    }
}
