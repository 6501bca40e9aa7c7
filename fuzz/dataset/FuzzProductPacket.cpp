// Feeds arbitrary bytes to the catalogue reader. Whatever it accepts must survive being
// written and read again: the second generation reads back exactly. Whatever the one-pass
// reading of the written form takes, the XML reader must read alike.
#include "common/AppError.h"
#include "dataset/TProductPacketReader.h"
#include "dataset/TProductPacketWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto written = TProductPacketReader::ReadWrittenForm(bytes)) {
        try {
            if (TProductPacketReader::ReadAnyForm(bytes, QStringLiteral("fuzz.xml")) != *written)
                std::abort();
        } catch (const AppError&) {
            std::abort();
        }
    }
    QVector<TProductRecord> first;
    try {
        first = TProductPacketReader::Read(bytes, QStringLiteral("fuzz.xml"));
    } catch (const AppError&) {
        return 0;
    }
    try {
        // Prices may move to the nearest 16-digit number once, and then stay.
        const QByteArray written = TProductPacketWriter::Write(first);
        const QVector<TProductRecord> second = TProductPacketReader::Read(written, "fuzz.xml");
        const QVector<TProductRecord> third =
            TProductPacketReader::Read(TProductPacketWriter::Write(second), "fuzz.xml");
        if (second.size() != first.size() || third != second)
            std::abort();
    } catch (const AppError&) {
        std::abort(); // a file the program wrote must always read back
    }
    return 0;
}
