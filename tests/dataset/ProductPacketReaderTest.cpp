#include "CataloguePacket.h"
#include "TempAppDir.h"
#include "common/AppError.h"
#include "dataset/ProdutoText.h"
#include "dataset/TProductPacketReader.h"
#include "dataset/TProductPacketWriter.h"

#include <QFile>
#include <gtest/gtest.h>
#include <vector>

namespace {

// The header of a packet up to its field list and parameters, without ROWDATA.
const QByteArray Fields = CataloguePacketHead.chopped(int(sizeof "<ROWDATA>") - 1);

QByteArray Packet(const QByteArray& rows)
{
    return CataloguePacket(rows);
}

// A file that does not open fails the test but does not end it; the caller then gets no bytes and
// fails further on.
QByteArray ReadData(const QString& name)
{
    QFile file(QStringLiteral(DATASET_TEST_DATA "/") + name);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

QString Text(const TProductRecord& record)
{
    return ProdutoToText(record.produto);
}

// Attributes that no field reads: " A0="0" A1="1" ...".
QByteArray ExtraAttributes(int count)
{
    // The names are numbered because two equal names in one tag are an error of their own in XML.
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " A" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + '"';
    return attributes;
}

// The message of the error that reading bytes raises, or "accepted".
QString ReadError(const QByteArray& bytes)
{
    try {
        TProductPacketReader::Read(bytes, "/tmp/x/Produtos.xml");
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("accepted");
}

const QByteArray Valid = Packet(R"(<ROW Id="1" Produto="a" Preco="1" Contador="0"/>)");

// What a reading gives: its rows, or its error's message.
struct Reading
{
    QVector<TProductRecord> records;
    QString error;
    // Compares both members, so two readings that fail must agree on the whole message, line and
    // column included.
    bool operator==(const Reading&) const = default;
};

// Takes a callable so that an error turns into a value: two ways of reading can then be compared
// in one expectation, whether they return or throw.
template <typename ReadFn> Reading ReadingOf(ReadFn read)
{
    Reading reading;
    try {
        reading.records = read();
    } catch (const AppError& error) {
        reading.error = error.message();
    }
    return reading;
}

// Takes the bytes of the code page, not Unicode text, and leaves the null marks as a fresh
// TProductRecord has them.
TProductRecord Record(qint32 id, const QByteArray& produto, double preco, qint32 contador)
{
    TProductRecord record;
    record.id = id;
    record.produto = produto;
    record.preco = preco;
    record.contador = contador;
    return record;
}

// The writer's own form is read in one pass, and gives exactly what the XML reader gives;
// everything else is the XML reader's, errors included.
TEST(ProductPacketReader, WrittenFormReadsAsTheXmlReaderReadsIt)
{
    QVector<TProductRecord> varied = {
        Record(1, "Pastel de queijo", 6.5, 0),
        Record(-2147483647 - 1, "\"&'<>\t\n\r\\ no meio", 0, 2147483647),
        Record(3, "Caf\xE9 com a\xE7\xFA\x63\x61r \x80 5", -0.0, -1),
        Record(4, QByteArray(50, 'x'), 1e-7, 7),
        Record(5, "", 1e21, 0), // empty, not null: reads back null
        Record(6, "p", 1.7976931348623157e308, 0),
        Record(7, "q", 4.9406564584124654e-324, 0),
        Record(8, "r", 0.1 + 0.2, 0),
        TProductRecord::AllNull(),
        TProductRecord::NewRecord(),
    };
    // Large enough to be read in parts side by side; a fault far from the start lies in a
    // part of its own.
    QByteArray manyRows;
    for (int i = 0; i < 80000; ++i)
        manyRows += "<ROW Id=\"" + QByteArray::number(i) +
                    "\" Produto=\"Pastel de queijo com catupiry n\xBA " + QByteArray::number(i) +
                    "\" Preco=\"6.5\" Contador=\"" + QByteArray::number(i % 977) + "\"/>\n";
    QByteArray faultFarOn = manyRows;
    faultFarOn.replace(faultFarOn.indexOf("<ROW Id=\"70000\""), 13, "<ROW Id=\"x0\" ");
    const struct
    {
        const char* name;
        QByteArray bytes;
        bool written;
    } cases[] = {
        {"many rows", Packet(manyRows), true},
        {"many rows, one far on not of the written form", Packet(faultFarOn), false},
        {"an end of the rows among them", Packet(manyRows + "</ROWDATA>" + manyRows), false},
        {"writer's rows", TProductPacketWriter::Write(varied), true},
        {"no rows", TProductPacketWriter::Write({}), true},
        {"references past the width",
         Packet("<ROW Produto=\"" + QByteArray(49, 'a') + "&amp;&lt;&#092;\"/>"), true},
        {"leading zeros and a plus", Packet(R"(<ROW Id="007" Preco="+1.50E+1"/>)"), true},
        {"row state", Packet(R"(<ROW RowState="4" Id="1"/><ROW Id="2"/>)"), false},
        {"fields in another order", Packet(R"(<ROW Preco="1" Id="1"/>)"), false},
        {"field named twice", Packet(R"(<ROW Id="1" Id="2"/>)"), false},
        {"line break between rows", Packet("<ROW Id=\"1\"/>\n<ROW Id=\"2\"/>"), true},
        {"every tag on a line of its own, indented",
         TProductPacketWriter::Write(varied).replace("><", ">\r\n\t  <") + "\r\n", true},
        {"blanks within a row", Packet("<ROW\n Id=\"1\"\t\tProduto=\"a\" />"), true},
        {"no blank between attributes", Packet(R"(<ROW Id="1"Produto="a"/>)"), false},
        {"blank before the declaration", " " + TProductPacketWriter::Write(varied), false},
        {"text between rows", Packet(R"(<ROW Id="1"/> x <ROW Id="2"/>)"), false},
        {"form feed between rows", Packet("<ROW Id=\"1\"/>\f<ROW Id=\"2\"/>"), false},
        {"blank inside a tag of the head",
         TProductPacketWriter::Write(varied).replace("<ROWDATA>", "<ROWDATA >"), false},
        {"reference the writer never writes", Packet(R"(<ROW Produto="Caf&#233;"/>)"), false},
        {"code page gap", Packet("<ROW Produto=\"a\x81\x62\"/>"), false},
        {"C1 control by reference", Packet(R"(<ROW Produto="&#128;"/>)"), false},
        {"raw tab", Packet("<ROW Produto=\"a\tb\"/>"), false},
        {"line break after the tail", Packet(R"(<ROW Id="1"/>)") + "\r\n", true},
        {"single quotes", Packet(R"(<ROW Id='1'/>)"), false},
        {"number with a blank", Packet(R"(<ROW Id=" 1"/>)"), false},
        {"out of range", Packet(R"(<ROW Contador="2147483648"/>)"), false},
        {"not a price", Packet(R"(<ROW Preco="1,5"/>)"), false},
        {"cut short", TProductPacketWriter::Write(varied).chopped(3), false},
        {"end tag for a row", Packet(R"(<ROW Id="1"></ROW>)"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QVector<TProductRecord>> fast =
            TProductPacketReader::ReadWrittenForm(c.bytes);
        EXPECT_EQ(fast.has_value(), c.written);
        const Reading xml = ReadingOf(
            [&] { return TProductPacketReader::ReadAnyForm(c.bytes, "/tmp/Produtos.xml"); });
        EXPECT_EQ(
            ReadingOf([&] { return TProductPacketReader::Read(c.bytes, "/tmp/Produtos.xml"); }),
            xml);
        if (fast) {
            EXPECT_EQ(xml.error, QString());
            EXPECT_EQ(*fast, xml.records);
        }
    }
}

TEST(ProductPacketReader, HistoryKeepsOnlyRowsThatAreNeitherEarlierVersionsNorDeleted)
{
    const QVector<TProductRecord> records =
        TProductPacketReader::Read(ReadData("history.xml"), "history.xml");
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records[0].id, 201);
    EXPECT_EQ(Text(records[0]), "Café novo");
    EXPECT_EQ(records[0].preco, 3.75);
    EXPECT_EQ(records[0].contador, 4);
    EXPECT_EQ(records[1].id, 300);
    EXPECT_EQ(records[2].id, 500);
    EXPECT_EQ(records[3].id, 600);
}

TEST(ProductPacketReader, AcceptsWhatOtherWritersProduce)
{
    // Line breaks and comments, an encoding declaration that is not true, fields in another
    // order with lower-case width and extra attributes, unknown PARAMS, references.
    const QVector<TProductRecord> records =
        TProductPacketReader::Read(ReadData("foreign.xml"), "foreign.xml");
    ASSERT_EQ(records.size(), 3);

    EXPECT_EQ(records[0].id, -15);
    EXPECT_EQ(Text(records[0]), "Tab\te\tfim");
    EXPECT_EQ(records[0].preco, 1e21);
    EXPECT_EQ(records[0].contador, 2);

    // &#128; is taken as the Windows-1252 byte it numbers, &#8364; as the character.
    EXPECT_EQ(Text(records[1]), "Pão € € a\\b");
    EXPECT_TRUE(records[1].isNull(ProductField::Id));
    EXPECT_TRUE(records[1].isNull(ProductField::Preco));
    EXPECT_FALSE(records[1].isNull(ProductField::Contador));

    EXPECT_EQ(Text(records[2]), "Maçã \"verde\"");
    EXPECT_EQ(records[2].preco, 0.30000000000000004);
    EXPECT_TRUE(records[2].isNull(ProductField::Id));
    EXPECT_TRUE(records[2].isNull(ProductField::Contador));
}

TEST(ProductPacketReader, DescriptionWithEveryEscapedCharacterReadsBackUnchanged)
{
    TProductRecord record = TProductRecord::NewRecord();
    // Tab, line feed and carriage return are in the text because XML turns them into blanks when
    // they stand bare in an attribute; they come back only if the writer makes references of them.
    const QString text = QString::fromUtf8("a&b<c>d\"e'f\tg\nh\\i\rj çÃ€");
    record.produto = StoreProduto(text);
    // A new record has a null description, and assigning the text does not change that mark.
    // Without this line the record would still count as having no description.
    record.setNull(ProductField::Produto, false);
    const QVector<TProductRecord> read =
        TProductPacketReader::Read(TProductPacketWriter::Write({record}), "mem.xml");
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(Text(read[0]), text);
    EXPECT_EQ(read[0], record);
}

// A field that a row leaves out or leaves empty is null, and the row keeps no other mark of
// what it named: it is written back without it and compares equal to a record built by hand.
TEST(ProductPacketReader, EmptyAndMissingFieldsAreNull)
{
    // The row as read, the fields that must not be null, and the row as written back. The last
    // case shows two effects: fields come out in the table's order, Produto before Preco, and
    // RowState is gone.
    const struct
    {
        QByteArray row;
        std::vector<ProductField> present;
        QByteArray written;
    } cases[] = {
        {R"(<ROW/>)", {}, R"(<ROW/>)"},
        {R"(<ROW Id="" Produto="" Preco="" Contador=""/>)", {}, R"(<ROW/>)"},
        {R"(<ROW Contador="3" Id=""/>)", {ProductField::Contador}, R"(<ROW Contador="3"/>)"},
        {R"(<ROW Preco="0" Produto="x" RowState="4"/>)",
         {ProductField::Produto, ProductField::Preco},
         R"(<ROW Produto="x" Preco="0"/>)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row.toStdString());
        const QVector<TProductRecord> read = TProductPacketReader::Read(Packet(c.row), "m");
        ASSERT_EQ(read.size(), 1);
        // Starts from all null and clears marks, so a row that names an empty field must end with
        // the same marks as one that leaves it out.
        TProductRecord expected = TProductRecord::AllNull();
        for (const ProductField field : c.present)
            expected.setNull(field, false);
        EXPECT_EQ(read[0].nulls, expected.nulls);
        EXPECT_EQ(TProductPacketWriter::Write(read), Packet(c.written));
    }
}

TEST(ProductPacketReader, LongerTextsAreCutToTheFieldWidth)
{
    const QVector<TProductRecord> read =
        TProductPacketReader::Read(Packet("<ROW Produto=\"" + QByteArray(60, 'x') + "\"/>"), "m");
    ASSERT_EQ(read.size(), 1);
    EXPECT_EQ(read[0].produto, QByteArray(50, 'x'));
}

TEST(ProductPacketReader, OnlyAttributesOfStartTagsCountTowardsTheCap)
{
    // The row below brings 6 attributes besides these, the five written out and B. With a cap of
    // 32 that leaves 26 extra ones and fills the cap exactly.
    const int extra = TProductPacketReader::MaxAttributes - 6;
    // A comment and a processing instruction, each with 40 items that look like attributes. That
    // is over the cap, but neither is a start tag.
    const QByteArray crowded =
        "<!-- <ROW" + ExtraAttributes(40) + "/> -->" + "<?note" + ExtraAttributes(40) + "?>";
    const QByteArray packets[] = {
        // A row with as many attributes as allowed, its quoted values full of "=" and ">".
        Packet(R"(<ROW RowState="8" Id="1" Produto="a=b>c='d'" Preco="1" Contador="0")" +
               ExtraAttributes(extra) + " B='x=\"=\"' />"),
        Packet(crowded + R"(<ROW Id="1" Produto="a=b>c='d'" Preco="1" Contador="0"/>)")};
    for (const QByteArray& packet : packets) {
        SCOPED_TRACE(packet.toStdString());
        const QVector<TProductRecord> read = TProductPacketReader::Read(packet, "m");
        ASSERT_EQ(read.size(), 1);
        EXPECT_EQ(read[0].id, 1);
        EXPECT_EQ(read[0].produto, "a=b>c='d'");
    }
}

TEST(ProductPacketReader, RawControlBytesInValuesReadAsQuestionMarks)
{
    // Older programs wrote them as they were; this program stores "?" for them.
    for (char byte = 1; byte < 0x20; ++byte) {
        // These three are the control characters that XML allows, so they do not become question
        // marks. NUL is not in the loop; it is refused, as a case of its own among the bad packets
        // shows.
        if (byte == '\t' || byte == '\n' || byte == '\r')
            continue;
        SCOPED_TRACE(int(byte));
        // One byte between letters in double quotes, then two in a row in single quotes: the bytes
        // are replaced one for one, whichever quote encloses them.
        const QVector<TProductRecord> read = TProductPacketReader::Read(
            Packet("<ROW Id=\"1\" Produto=\"a" + QByteArray(1, byte) + "b\"/>" + "<ROW Produto='" +
                   QByteArray(2, byte) + "'/>"),
            "m");
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(read[0].produto, "a?b");
        EXPECT_EQ(read[1].produto, "??");
    }
}

TEST(ProductPacketReader, FileSizeIsCapped)
{
    // Blanks may follow the root element, so only the size can refuse the larger file.
    QByteArray bytes = Valid;
    // Fills the packet to exactly 67108864 bytes, or 64 MiB, which is still accepted.
    bytes.append(QByteArray(TProductPacketReader::MaxCatalogueBytes - Valid.size(), ' '));
    EXPECT_EQ(TProductPacketReader::Read(bytes, "m").size(), 1);
    bytes.append(' ');
    const QString message = ReadError(bytes);
    EXPECT_TRUE(message.contains("\"/tmp/x/Produtos.xml\": o arquivo tem mais de 67108864 "
                                 "bytes (linha 1, coluna 67108865)"))
        << message.toStdString();
}

TEST(ProductPacketReader, NumbersAtTheLimitsOfTheirTypes)
{
    // Leading zeros and a plus sign are allowed, and -0 reads as 0. RowState is read as a number
    // too, so its zeros do no harm and the row is kept.
    const QVector<TProductRecord> read = TProductPacketReader::Read(
        Packet(R"(<ROW Id="-2147483648" Contador="2147483647" Preco="-1.5e-7"/>)"
               R"(<ROW RowState="0000000008" Id="007" Preco="+3" Contador="-0"/>)"),
        "m");
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].id, -2147483647 - 1);
    EXPECT_EQ(read[0].contador, 2147483647);
    EXPECT_EQ(read[0].preco, -1.5e-7);
    EXPECT_EQ(read[1].id, 7);
    EXPECT_EQ(read[1].preco, 3);
    EXPECT_EQ(read[1].contador, 0);
}

// One packet that must be refused, with the parts its message has to contain. The name also
// becomes part of the test's name, so it has to be unique and made of letters and digits.
struct BadCase
{
    const char* name;
    QByteArray bytes;
    const char* what; // part of the message
    QString where;
};

class BadPacket : public testing::TestWithParam<BadCase>
{};

TEST_P(BadPacket, RaisesAnErrorNamingTheFileWhatAndWhere)
{
    const QString message = ReadError(GetParam().bytes);
    EXPECT_TRUE(message.contains("\"/tmp/x/Produtos.xml\"")) << message.toStdString();
    // The text may be the XML parser's own, in English, or the reader's, in Portuguese; capitals
    // are ignored for both.
    EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().what), Qt::CaseInsensitive))
        << message.toStdString();
    EXPECT_TRUE(message.contains(GetParam().where)) << message.toStdString();
    // The message goes to a message box, whatever the file holds.
    EXPECT_LT(message.size(), 300) << message.toStdString();
}

// Where the first ROW of a packet starts.
const QString FirstRow = QStringLiteral("linha 1, coluna %1").arg(CataloguePacketHead.size() + 1);

INSTANTIATE_TEST_SUITE_P(
    Cases, BadPacket,
    testing::Values(
        BadCase{"Empty", "", "premature end", "linha 1"},
        BadCase{"NotXml", "Id;Produto;Preco\n1;a;2\n", "start tag expected", "linha 1"},
        BadCase{"OtherRoot", "<?xml version=\"1.0\"?>\n<ROOT/>", "elemento raiz é <ROOT>",
                "linha 2"},
        BadCase{"Truncated", Valid.left(Valid.size() - 20), "premature end", "linha 1"},
        BadCase{"NoRowData", Fields + "</DATAPACKET>", "não tem o elemento ROWDATA", "linha 1"},
        BadCase{"NulByte", QByteArray("<?xml version=\"1.0\"?>\n<DATA") + '\0' + "PACKET/>",
                "byte NUL", "linha 2, coluna 6"},
        BadCase{"IntegerNotANumber", Packet("\n<ROW Id=\"12a\"/>"),
                "o valor \"12a\" do campo Id não é um número inteiro", "linha 2"},
        BadCase{"IntegerBlank", Packet("<ROW Contador=\" 1\"/>"), "campo Contador", "linha 1"},
        BadCase{"IntegerOverflow", Packet("<ROW Id=\"2147483648\"/>"), "fora do intervalo", ""},
        BadCase{"IntegerHugeOverflow", Packet("<ROW Contador=\"-99999999999999999999\"/>"),
                "fora do intervalo", ""},
        BadCase{"FloatWithComma", Packet("<ROW Preco=\"1,5\"/>"), "campo Preco não é um número",
                ""},
        BadCase{"FloatOverflow", Packet("<ROW Preco=\"1e999\"/>"), "não é um número", ""},
        BadCase{"FloatNan", Packet("<ROW Preco=\"nan\"/>"), "não é um número", ""},
        BadCase{"FloatInfinite", Packet("<ROW Preco=\"-inf\"/>"), "não é um número", ""},
        BadCase{"FloatHex", Packet("<ROW Preco=\"0x10\"/>"), "não é um número", ""},
        BadCase{"FloatOnlySign", Packet("<ROW Preco=\"-\"/>"), "não é um número", ""},
        BadCase{"RowStateText", Packet("<ROW RowState=\"x\" Id=\"1\"/>"),
                "valor \"x\" de RowState não é um número", ""},
        BadCase{"RowStateNegative", Packet("<ROW RowState=\"-1\"/>"), "RowState", ""},
        BadCase{"RowStateOverflow", Packet("<ROW RowState=\"99999999999\"/>"), "fora do intervalo",
                ""},
        BadCase{"DuplicateField",
                Fields.left(Fields.indexOf("</FIELDS>")) +
                    R"(<FIELD attrname="ID" fieldtype="i4"/></FIELDS><ROWDATA/></DATAPACKET>)",
                "campo \"ID\" está definido duas vezes", ""},
        BadCase{"MissingField",
                QByteArray(R"(<DATAPACKET><METADATA><FIELDS>)"
                           R"(<FIELD attrname="Id" fieldtype="i4"/></FIELDS></METADATA>)"
                           R"(<ROWDATA></ROWDATA></DATAPACKET>)"),
                "não contém o campo Produto", ""},
        BadCase{"UnknownField",
                QByteArray(R"(<DATAPACKET><METADATA><FIELDS>)"
                           R"(<FIELD attrname="Peso" fieldtype="r8"/></FIELDS></METADATA>)"
                           R"(</DATAPACKET>)"),
                "campo desconhecido \"Peso\"", ""},
        BadCase{"WrongType",
                QByteArray(R"(<DATAPACKET><METADATA><FIELDS>)"
                           R"(<FIELD attrname="Preco" fieldtype="string" WIDTH="9"/>)"
                           R"(</FIELDS></METADATA></DATAPACKET>)"),
                "campo Preco tem o tipo \"string\"", ""},
        BadCase{"FieldAppearsTwiceInARow", Packet(R"(<ROW Id="1" id="2"/>)"), "aparece duas vezes",
                ""},
        // An empty value names its field all the same, and only the row's own names count.
        BadCase{"EmptyFieldAppearsTwiceInARow", Packet(R"(<ROW Preco="" preco="1"/>)"),
                "campo Preco aparece duas vezes", ""},
        BadCase{"FieldAppearsTwiceInTheSecondRow",
                Packet(R"(<ROW Contador="1"/><ROW Contador="2" CONTADOR=""/>)"),
                "campo Contador aparece duas vezes", ""},
        BadCase{"UndeclaredEntity", Packet(R"(<ROW Produto="&nbsp;"/>)"), "nbsp", ""},
        BadCase{"Doctype",
                "<?xml version=\"1.0\"?><!DOCTYPE DATAPACKET [<!ENTITY a \"aaaa\">]>"
                "<DATAPACKET/>",
                // Where the declaration starts: refused before its contents are parsed.
                "tipo de documento", "linha 1, coluna 22"},
        BadCase{"AttributesBeyondTheCap",
                Packet("<ROW" + ExtraAttributes(TProductPacketReader::MaxAttributes + 1) + "/>"),
                "o elemento <ROW> tem mais de 32 atributos", FirstRow},
        BadCase{"RowOfThreeHundredThousandAttributes",
                Packet("<ROW" + ExtraAttributes(300000) + "/>"),
                "o elemento <ROW> tem mais de 32 atributos", FirstRow},
        BadCase{"RootAttributesBeyondTheCapAfterLineBreaks",
                "<?xml version=\"1.0\"?>\r\r\n <DATAPACKET" + ExtraAttributes(33) + ">",
                "o elemento <DATAPACKET> tem mais", "linha 3, coluna 2"},
        BadCase{"MegabyteValue", Packet("<ROW Id=\"" + QByteArray(1 << 20, '7') + "x\"/>"),
                "não é um número inteiro", "linha 1"},
        BadCase{"ControlBytesKeepTheColumnsOfLaterErrors",
                Packet("\n<ROW Produto=\"\x01\x02\"/><ROW Id=\"x\"/>"), "valor \"x\"",
                "linha 2, coluna 33"},
        BadCase{"ElementInsideRow", Packet("<ROW><X/></ROW>"), "elemento inesperado <X>", ""},
        BadCase{"TextInsideRowData", Packet("abc"), "texto inesperado", ""},
        BadCase{"RawControlByteOutsideAValue", Packet("<ROW/>\x01"), "unexpected", "linha 1"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

} // namespace
