#include "dataset/TProductPacketReader.h"

#include "common/AppError.h"
#include "common/CodePage.h"
#include "dataset/ProdutoText.h"
#include "dataset/TProductPacketWriter.h"

#include <QLocale>
#include <QThread>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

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

enum class NumberFault
{
    None,
    NotNumber,
    OutOfRange
};

// The i4 and r8 forms, read alike from the XML reader's text and from the file's bytes.
template <typename Char> NumberFault ParseI4Chars(const Char* text, qsizetype size, qint32& out)
{
    const bool negative = size > 0 && text[0] == '-';
    const Char* const end = text + size;
    const Char* const digits = text + (negative ? 1 : 0);
    if (digits == end)
        return NumberFault::NotNumber;
    qint64 value = 0;
    for (const Char* p = digits; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return NumberFault::NotNumber;
        if (value <= qint64(1) << 31)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return NumberFault::OutOfRange;
    out = qint32(value);
    return NumberFault::None;
}

// Decimal or exponent form only: no blanks, no "inf" or "nan", no hexadecimal.
template <typename Char> bool ParseR8Chars(const Char* text, qsizetype size, double& out)
{
    char buffer[64];
    qsizetype length = 0;
    bool digitSeen = false;
    bool valid = size > 0 && size < qsizetype(sizeof buffer);
    for (qsizetype i = 0; valid && i < size; ++i) {
        const auto c = text[i];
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
        return false;
    out = value;
    return true;
}

qint32 ParseI4(QStringView text, QLatin1String field)
{
    qint32 value = 0;
    switch (ParseI4Chars(text.utf16(), text.size(), value)) {
    case NumberFault::None:
        break;
    case NumberFault::NotNumber:
        throw PacketError{QStringLiteral("o valor \"%1\" do campo %2 não é um número inteiro")
                              .arg(Shown(text), field)};
    case NumberFault::OutOfRange:
        throw PacketError{
            QStringLiteral("o valor \"%1\" do campo %2 está fora do intervalo permitido")
                .arg(Shown(text), field)};
    }
    return value;
}

double ParseR8(QStringView text, QLatin1String field)
{
    double value = 0;
    if (!ParseR8Chars(text.utf16(), text.size(), value))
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

// How each byte of a description's value in the written form is stored: what the XML
// reader would hand on (the byte decoded from Windows-1252), encoded back. -1 marks what
// the written form never holds bare: markup, control bytes, references, and the bytes
// whose characters an XML reader may treat apart (C1 controls, the code page's gaps).
struct WrittenValueBytes
{
    std::array<int, 256> stored{};
    // The writer's references and the bytes they stand for.
    struct Reference
    {
        std::string_view form;
        int stored;
    };
    std::array<Reference, 9> references{};

    WrittenValueBytes()
    {
        const auto storedFor = [](QChar c) {
            const QByteArray bytes = EncodeProduto(QStringView(&c, 1));
            return bytes.size() == 1 ? int(uchar(bytes[0])) : -1;
        };
        for (int byte = 0; byte < 256; ++byte) {
            const QChar c = CodePageToWide(QByteArray(1, char(byte)), CP_WINDOWS1252).at(0);
            const bool plain = byte >= 0x20 && byte != '"' && byte != '&' && byte != '<' &&
                               (c.unicode() >= 0xA0 ? c.unicode() < 0xFFFD && !c.isSurrogate()
                                                    : c.unicode() >= 0x20 && c.unicode() < 0x7F);
            stored[size_t(byte)] = plain ? storedFor(c) : -1;
        }
        const std::pair<std::string_view, char> forms[] = {
            {"&#009;", '\t'}, {"&#010;", '\n'}, {"&#013;", '\r'}, {"&quot;", '"'}, {"&amp;", '&'},
            {"&apos;", '\''}, {"&lt;", '<'},    {"&gt;", '>'},    {"&#092;", '\\'}};
        for (size_t i = 0; i < references.size(); ++i)
            references[i] = {forms[i].first, storedFor(QLatin1Char(forms[i].second))};
    }
};

// Reads the form this program writes: the writer's head, rows with the fields in the
// table's order and only the writer's references, the writer's tail. Gives up (nullopt) at
// the first thing outside that form, errors included, and the XML reader reads the file.
// What it gives is what the XML reader would give.
class WrittenFormReader
{
public:
    explicit WrittenFormReader(const QByteArray& bytes)
        : WrittenFormReader(bytes.constData(), bytes.constData() + bytes.size())
    {}
    WrittenFormReader(const char* begin, const char* end) : m_p(begin), m_end(end) {}

    std::optional<QVector<TProductRecord>> Read()
    {
        // A hand or another tool may have put each element on a line of its own, indented:
        // the blanks between tags say nothing to the XML reader either.
        static const QByteArray& head = TProductPacketWriter::Head();
        if (!SkipMarkup(std::string_view(head.constData(), size_t(head.size()))))
            return std::nullopt;
        // The rows end where the tail begins: where the rows are all of the written form,
        // at the last end of the rows, and otherwise a row read up to it fails.
        const std::string_view tail = TProductPacketWriter::Tail;
        const std::string_view rest(m_p, size_t(m_end - m_p));
        const size_t tailAt = rest.rfind(tail.substr(0, tail.find('>') + 1));
        if (tailAt == rest.npos)
            return std::nullopt;
        const char* const rowsEnd = m_p + tailAt;
        WrittenFormReader end(rowsEnd, m_end);
        if (!end.SkipMarkup(tail))
            return std::nullopt;
        end.SkipBlanks();
        if (end.m_p != end.m_end)
            return std::nullopt;
        return ReadRowsInParts(m_p, rowsEnd);
    }

private:
    // Bytes of rows that a thread of their own reads; below, a thread costs more than it saves.
    static constexpr qsizetype PartBytes = 2 * 1024 * 1024;
    static constexpr int MostParts = 8;

    // The rows between begin and end, cut at a row's "<" into parts read side by side: in
    // the written form each "<" there begins a row.
    static std::optional<QVector<TProductRecord>> ReadRowsInParts(const char* begin,
                                                                  const char* end)
    {
        // The processors this process may run on, not all the machine has.
        const int threads = std::max(1, QThread::idealThreadCount());
        const int parts =
            int(std::clamp<qsizetype>((end - begin) / PartBytes, 1, std::min(threads, MostParts)));
        std::vector<const char*> cuts{begin};
        for (int part = 1; part < parts; ++part) {
            const char* at = begin + (end - begin) * part / parts;
            at = std::max(at, cuts.back() + 1);
            if (at >= end)
                break;
            at = static_cast<const char*>(std::memchr(at, '<', size_t(end - at)));
            if (!at)
                break;
            cuts.push_back(at);
        }
        cuts.push_back(end);
        const auto readPart = [&cuts](size_t part) {
            QVector<TProductRecord> records;
            const bool read = WrittenFormReader(cuts[part], cuts[part + 1]).ReadRows(records);
            return read ? std::optional(std::move(records)) : std::nullopt;
        };
        std::vector<std::future<std::optional<QVector<TProductRecord>>>> others;
        for (size_t part = 1; part + 1 < cuts.size(); ++part) {
            try {
                others.push_back(std::async(std::launch::async, readPart, part));
            } catch (const std::system_error&) {
                // Without a thread the part is read here.
                others.push_back(std::async(std::launch::deferred, readPart, part));
            }
        }
        std::optional<QVector<TProductRecord>> records = readPart(0);
        for (auto& other : others) {
            std::optional<QVector<TProductRecord>> more = other.get();
            if (records && more)
                records->append(std::move(*more));
            else
                records.reset();
        }
        return records;
    }

    // Rows, with any blanks between them, up to the end.
    bool ReadRows(QVector<TProductRecord>& records)
    {
        // Growing the rows one by one moves them again and again. Each row has one "<", and
        // the written form has no other in its values.
        qsizetype tags = 0;
        for (const char* p = m_p;
             (p = static_cast<const char*>(std::memchr(p, '<', size_t(m_end - p)))) != nullptr; ++p)
            ++tags;
        records.reserve(tags);
        SkipBlanks();
        while (m_p != m_end) {
            if (!Skip("<ROW"))
                return false;
            records.append(TProductRecord::AllNull());
            if (!ReadRow(records.last()))
                return false;
            SkipBlanks();
        }
        return true;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    bool Skip(std::string_view text)
    {
        if (size_t(m_end - m_p) < text.size() || std::memcmp(m_p, text.data(), text.size()) != 0)
            return false;
        m_p += text.size();
        return true;
    }

    // At least one blank, where XML needs one.
    bool SkipBlank()
    {
        if (m_p == m_end || !IsBlank(*m_p))
            return false;
        SkipBlanks();
        return true;
    }

    void SkipBlanks()
    {
        while (m_p != m_end && IsBlank(*m_p))
            ++m_p;
    }

    // The tags of markup in turn, with any blanks between them, but the tags as written.
    bool SkipMarkup(std::string_view markup)
    {
        while (!markup.empty()) {
            const size_t close = markup.find('>');
            const size_t end = close == markup.npos ? markup.size() : close + 1;
            if (!Skip(markup.substr(0, end)))
                return false;
            markup.remove_prefix(end);
            while (!markup.empty() && IsBlank(markup.front()))
                markup.remove_prefix(1);
            if (!markup.empty())
                SkipBlanks();
        }
        return true;
    }

    bool ReadRow(TProductRecord& record)
    {
        static const std::array<std::string, ProductFieldCount> prefixes = [] {
            std::array<std::string, ProductFieldCount> all;
            for (const TProductFieldInfo& info : ProductFields)
                all[size_t(info.field)] = std::string(info.name) + "=\"";
            return all;
        }();
        int next = 0;
        for (;;) {
            const bool blank = SkipBlank();
            if (Skip("/>"))
                break;
            if (!blank)
                return false;
            while (next < ProductFieldCount && !Skip(prefixes[size_t(next)]))
                ++next;
            if (next == ProductFieldCount)
                return false;
            const char* const value = m_p;
            const char* const end =
                static_cast<const char*>(std::memchr(m_p, '"', size_t(m_end - m_p)));
            if (!end)
                return false;
            m_p = end + 1;
            const auto field = ProductField(next++);
            // An empty value leaves the field null, as the XML reader's reading does.
            if (end == value)
                continue;
            const qsizetype size = end - value;
            switch (field) {
            case ProductField::Id:
                if (ParseI4Chars(value, size, record.id) != NumberFault::None)
                    return false;
                break;
            case ProductField::Contador:
                if (ParseI4Chars(value, size, record.contador) != NumberFault::None)
                    return false;
                break;
            case ProductField::Preco:
                if (!ParseR8Chars(value, size, record.preco))
                    return false;
                break;
            case ProductField::Produto:
                if (!ReadProduto(value, end, record.produto))
                    return false;
                break;
            }
            record.setNull(field, false);
        }
        return true;
    }

    static bool ReadProduto(const char* p, const char* end, QByteArray& out)
    {
        static const WrittenValueBytes table;
        out = QByteArray(qMin(qsizetype(end - p), qsizetype(TProductRecord::ProdutoWidth)),
                         Qt::Uninitialized);
        char* stored = out.data();
        qsizetype length = 0;
        while (p < end) {
            int byte = table.stored[uchar(*p)];
            if (byte >= 0) {
                ++p;
            } else if (*p == '&') {
                const std::string_view rest(p, size_t(end - p));
                const auto* reference =
                    std::find_if(table.references.begin(), table.references.end(),
                                 [&](const auto& r) { return rest.starts_with(r.form); });
                if (reference == table.references.end() || reference->stored < 0)
                    return false;
                byte = reference->stored;
                p += reference->form.size();
            } else {
                return false;
            }
            // Cut to the field's width, as the XML reader's reading cuts the whole value;
            // the rest must still be of the written form.
            if (length < out.size())
                stored[length++] = char(byte);
        }
        out.truncate(length);
        return true;
    }

    const char* m_p;
    const char* m_end;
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
    if (bytes.size() <= MaxCatalogueBytes) {
        if (std::optional<QVector<TProductRecord>> records = ReadWrittenForm(bytes))
            return *std::move(records);
    }
    return ReadAnyForm(bytes, fileName);
}

std::optional<QVector<TProductRecord>>
TProductPacketReader::ReadWrittenForm(const QByteArray& bytes)
{
    return WrittenFormReader(bytes).Read();
}

QVector<TProductRecord> TProductPacketReader::ReadAnyForm(const QByteArray& bytes,
                                                          const QString& fileName)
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
