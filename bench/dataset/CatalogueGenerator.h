#pragma once

#include <QString>

enum class GeneratedCounters
{
    Varied, // as a catalogue in use for a while
    Zero,   // as just after a close
};

// Writes a catalogue of count products to path through the data set, with descriptions that
// carry accents and characters that need escaping.
void WriteGeneratedCatalogue(const QString& path, int count,
                             GeneratedCounters counters = GeneratedCounters::Varied);
