#pragma once

#include <QString>

// Writes a catalogue of count products to path through the data set, with descriptions that
// carry accents and characters that need escaping.
void WriteGeneratedCatalogue(const QString& path, int count);
